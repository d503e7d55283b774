#include "gtk/saved_servers_copy.h"

#include <utility>

#include "core/atomic_file.h"
#include "gtk/bridge_scripts.h"
#include "gtk/gobject.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kCopyKey[] = "vexo-saved-servers-copy";
constexpr char kScriptKey[] = "vexo-restore-script";
// Writes wait their turn on one thread; a page that queues more than this is told so.
constexpr guint kMaxPendingWrites = 16;

constexpr char kSaveFailed[] = "Não foi possível guardar a lista de servidores neste computador (";
constexpr char kTooManyWrites[] = "muitas gravações pendentes";

const char* const kLocalPagesOnly[] = {"vexo://localhost/*", nullptr};

}  // namespace

struct SavedServersCopy::State {
  std::filesystem::path file;
  std::optional<SavedServers> on_disk;      // what the file holds as far as this run knows
  std::optional<SavedServers> last_queued;  // the newest values handed to the writer
  std::string script;
  GThreadPool* writer = nullptr;
  guint pending = 0;
  bool alive = true;  // false once the application let go of the copy
};

namespace {

struct WriteJob {
  std::shared_ptr<SavedServersCopy::State> state;
  SavedServers values;
  SavedServersCopy::Done done;
  GtkApplication* app;
  std::optional<std::string> failure;
};

void refresh_all(GtkApplication* app, const std::string& script);

gboolean finish_write(gpointer data) {
  std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(data));
  if (!job->state->alive) return G_SOURCE_REMOVE;
  if (--job->state->pending == 0) job->state->last_queued.reset();
  if (!job->failure) {
    job->state->on_disk = job->values;
    job->state->script = restore_script(job->state->on_disk);
    refresh_all(job->app, job->state->script);
  }
  try {
    job->done(job->failure ? std::optional<std::string>(kSaveFailed + *job->failure + ").") : std::nullopt);
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

// On the writer thread: touches only the job.
void write_copy(gpointer data, gpointer) {
  auto* job = static_cast<WriteJob*>(data);
  job->failure = write_file_atomically(job->state->file, serialise_saved_servers(job->values));
  g_main_context_invoke(nullptr, finish_write, job);
}

WebKitUserScript* make_script(const std::string& source) {
  return webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, kLocalPagesOnly,
                                          nullptr);
}

// Each content manager carries one restoring script; a newer copy replaces it.
void set_script(WebKitUserContentManager* content, const std::string& source) {
  if (auto* old = static_cast<WebKitUserScript*>(g_object_get_data(G_OBJECT(content), kScriptKey))) {
    webkit_user_content_manager_remove_script(content, old);
    g_object_set_data(G_OBJECT(content), kScriptKey, nullptr);
  }
  if (source.empty()) return;
  WebKitUserScript* script = make_script(source);
  webkit_user_content_manager_add_script(content, script);
  g_object_set_data_full(G_OBJECT(content), kScriptKey, script,
                         [](gpointer s) { webkit_user_script_unref(static_cast<WebKitUserScript*>(s)); });
}

void refresh_all(GtkApplication* app, const std::string& script) {
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    if (WebKitWebView* view = web_view_of(GTK_WINDOW(item->data))) {
      set_script(webkit_web_view_get_user_content_manager(view), script);
    }
  }
}

}  // namespace

SavedServersCopy::SavedServersCopy(std::filesystem::path file) : state_(std::make_shared<State>()) {
  state_->file = std::move(file);
  if (const auto text = read_small_file(state_->file)) state_->on_disk = parse_saved_servers(*text);
  state_->script = restore_script(state_->on_disk);
  state_->writer = g_thread_pool_new(write_copy, nullptr, 1, FALSE, nullptr);
}

// Writes already queued still reach the disk before the process ends.
SavedServersCopy::~SavedServersCopy() {
  g_thread_pool_free(state_->writer, FALSE, TRUE);
  state_->alive = false;
}

void SavedServersCopy::install(GtkApplication* app, std::filesystem::path file) {
  g_object_set_data_full(G_OBJECT(app), kCopyKey, new SavedServersCopy(std::move(file)),
                         delete_user_data<SavedServersCopy>);
}

SavedServersCopy& SavedServersCopy::of(GtkApplication* app) {
  return *static_cast<SavedServersCopy*>(g_object_get_data(G_OBJECT(app), kCopyKey));
}

void SavedServersCopy::prepare(WebKitUserContentManager* content) const { set_script(content, state_->script); }

void SavedServersCopy::save(GtkApplication* app, SavedServers page_values, Done done) {
  // Pending writes are all merged in order on the disk's side; comparing with the last one queued
  // would need its outcome, so only an idle writer may skip an unchanged copy.
  SavedServers values = merge_saved_servers(state_->last_queued ? state_->last_queued : state_->on_disk, page_values);
  if (state_->pending == 0 && state_->on_disk == values) {
    done(std::nullopt);
    return;
  }
  if (state_->pending >= kMaxPendingWrites) {
    done(std::string(kSaveFailed) + kTooManyWrites + ").");
    return;
  }
  ++state_->pending;
  state_->last_queued = values;
  g_thread_pool_push(state_->writer, new WriteJob{state_, std::move(values), std::move(done), app, std::nullopt},
                     nullptr);
}

}  // namespace vexo
