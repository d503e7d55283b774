/*
 * Follows one download from its naming to its last notice. The engine writes into a private
 * folder, and a complete file is then moved under a free name into the download folder. The state
 * goes from naming to running, finishing and over; cancelling and failing also pass through
 * finish, while abandon ends the job without it. Disk work runs off the main loop, with copies of
 * what it needs, and returns through a weak pointer because the job may be gone by then.
 */
#include "gtk/download_job.h"

#include <chrono>
#include <utility>

#include "core/download_files.h"
#include "core/download_names.h"
#include "core/download_texts.h"
#include "gtk/background.h"
#include "gtk/file_launcher.h"
#include "gtk/notices.h"

namespace vexo {
namespace {

// Long enough to reach "Abrir" after noticing the download ended.
constexpr std::chrono::seconds kEndNoticeLifetime{30};
// While the size is unknown the progress shows the bytes received, updated every this many.
constexpr guint64 kBytesBetweenUpdates = 256 * 1024;

// For texts only: the display name is made valid UTF-8 and may differ from the name on disk.
std::string display_name(const std::filesystem::path& path) {
  GCharPtr name(g_filename_display_basename(path.c_str()));
  return name ? name.get() : path.string();
}

// No response yet, or a length of 0, means the size is unknown, and the progress then counts bytes
// instead.
std::optional<double> known_fraction(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response || webkit_uri_response_get_content_length(response) == 0) return std::nullopt;
  return webkit_download_get_estimated_progress(download);
}

// The engine reports a transfer the server cut off before the announced length as finished; it is
// not. (More than announced is a compressed transfer unpacked.)
bool arrived_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
  // With 1000 bytes announced, 400 received is short, while 1000 or 1500 is not. An unknown length
  // never counts as short.
  return announced > 0 && webkit_download_get_received_data_length(download) < announced;
}

std::string failure_text(gint code, const std::string& name, const std::string& folder) {
  switch (code) {
    case WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER:
      return download_texts::cancelled(name);
    case WEBKIT_DOWNLOAD_ERROR_DESTINATION:
      return download_texts::not_saved(name, folder, "o arquivo não pôde ser gravado");
    default:
      return download_texts::failed(name);
  }
}

}  // namespace

// The job holds its own reference to the download but only a weak one to the view, which may close
// while the transfer goes on. The application is a plain pointer and must outlive the job.
DownloadJob::DownloadJob(GtkApplication* app, WebKitDownload* download, WebKitWebView* source,
                         std::filesystem::path folder)
    : app_(app),
      download_(GObjectPtr<WebKitDownload>::share(download)),
      source_(source),
      folder_(std::move(folder)),
      folder_name_(display_name(folder_)) {}

DownloadJob::~DownloadJob() {
  // The handlers carry a plain pointer to the job, and the download may live longer than the job
  // does.
  g_signal_handlers_disconnect_by_data(download_.get(), this);
  // Only when the application ends mid-download: the partial file is the client's own.
  if (state_ != State::kOver && !private_folder_.empty()) remove_private_folder(private_folder_);
  dismiss_notice(progress_.get());
}

// To be called once a shared_ptr owns the job: the handlers lead to weak_from_this, which is empty
// before that, so the continuations would find no job.
void DownloadJob::start() {
  WebKitDownload* download = download_.get();
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), this);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), this);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), this);
}

void DownloadJob::abandon() {
  if (state_ == State::kOver) return;
  // Disconnected before the cancel, so that its "failed" and "finished" signals do not reach the
  // job and show a notice.
  g_signal_handlers_disconnect_by_data(download_.get(), this);
  webkit_download_cancel(download_.get());
  if (!private_folder_.empty()) remove_private_folder(private_folder_);
  private_folder_.clear();
  state_ = State::kOver;
}

gboolean DownloadJob::on_decide_destination(WebKitDownload*, gchar* suggested, gpointer data) {
  auto* self = static_cast<DownloadJob*>(data);
  try {
    self->name_ = safe_file_name(suggested ? suggested : "");
    self->prepare_destination();
  } catch (...) {
    // The cancel brings the job to finish, so the operator still gets a notice.
    webkit_download_cancel(self->download_.get());
  }
  // The destination is set once the private folder exists; the engine waits for it.
  return TRUE;
}

void DownloadJob::prepare_destination() {
  // The worker uses only its copy of the folder; the job itself is locked in the continuation
  // alone.
  run_off_main_loop([weak = weak_from_this(), folder = folder_]() -> MainLoopContinuation {
    std::filesystem::path made;
    std::string failure;
    if (auto error = ensure_folder(folder)) {
      failure = *error;
    } else {
      PrivateFolder created = make_private_folder(folder);
      made = created.path;
      failure = created.failure;
    }
    return [weak, made, failure] {
      if (auto self = weak.lock()) {
        self->use_private_folder(made, failure);
      } else if (!made.empty()) {
        remove_private_folder(made);  // an empty folder of our own
      }
    };
  });
}

void DownloadJob::use_private_folder(const std::filesystem::path& private_folder, const std::string& failure) {
  // By now finish has run without knowing of this folder, so it has to be removed here.
  if (state_ != State::kNaming) {  // the engine ended the download meanwhile
    if (!private_folder.empty()) remove_private_folder(private_folder);
    return;
  }
  if (!failure.empty()) {
    // Set before the cancel, because finish prefers this text to the one for a cancelled download;
    // otherwise the operator would read of a cancellation instead of the real reason.
    failure_text_ = download_texts::not_saved(name_, folder_name_, failure);
    webkit_download_cancel(download_.get());
    return;
  }
  // The folder and the state are recorded before the engine gets its destination and begins to
  // write, so that finish and the progress find them in place.
  private_folder_ = private_folder;
  state_ = State::kRunning;
  const std::string destination = (private_folder_ / name_).string();
  webkit_download_set_destination(download_.get(), destination.c_str());
  show_progress();
}

void DownloadJob::show_progress() {
  WebKitDownload* download = download_.get();
  const std::string text =
      download_texts::downloading(name_, known_fraction(download), webkit_download_get_received_data_length(download));
  if (progress_) {
    set_notice_text(progress_.get(), text);
    return;
  }
  // The button holds the job weakly and only cancels the transfer; the notices are then changed by
  // finish.
  NoticeAction cancel{std::string(download_texts::kCancel), [weak = weak_from_this()] {
                        if (auto self = weak.lock()) webkit_download_cancel(self->download_.get());
                      }};
  progress_ =
      show_notice(notice_window(), Notice{.text = text, .actions = {cancel}, .lifetime = std::chrono::seconds(0)});
}

void DownloadJob::on_received_data(WebKitDownload* download, guint64, gpointer data) {
  auto* self = static_cast<DownloadJob*>(data);
  if (self->state_ != State::kRunning) return;
  const auto fraction = known_fraction(download);
  const guint64 bytes = webkit_download_get_received_data_length(download);
  // Cut to a whole percent, so 0.427 gives 42; -1 stands for an unknown size.
  const long percent = fraction ? static_cast<long>(*fraction * 100) : -1;
  // Data arrives in many small pieces, so the notice changes only at a new percent. With an
  // unknown size, a notice last updated at 300000 bytes waits for 562144.
  const bool changed = fraction ? percent != self->shown_percent_ : bytes >= self->shown_bytes_ + kBytesBetweenUpdates;
  if (!changed) return;
  self->shown_percent_ = percent;
  self->shown_bytes_ = bytes;
  try {
    self->show_progress();
  } catch (...) {
  }
}

void DownloadJob::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* self = static_cast<DownloadJob*>(data);
  // Only keeps the code: the engine emits "finished" after "failed", and finish does the rest. An
  // error from another domain counts as a network failure.
  self->error_code_ = error && error->domain == WEBKIT_DOWNLOAD_ERROR ? error->code : WEBKIT_DOWNLOAD_ERROR_NETWORK;
}

void DownloadJob::on_finished(WebKitDownload*, gpointer data) {
  try {
    static_cast<DownloadJob*>(data)->finish();
  } catch (...) {
  }
}

void DownloadJob::finish() {
  dismiss_notice(progress_.get());
  progress_ = {};
  // A download can end before the engine asks for a destination, and the notice still needs a
  // name.
  if (name_.empty()) name_ = kFallbackName;
  if (!error_code_ && arrived_short(download_.get())) error_code_ = WEBKIT_DOWNLOAD_ERROR_NETWORK;
  // Ending while still naming is a failure even without an error code, since no file was given a
  // place.
  const bool ok = state_ == State::kRunning && !error_code_ && failure_text_.empty();
  // Taken out of the job so that its destructor cannot remove the folder while the move below is
  // using it.
  const std::filesystem::path private_folder = std::exchange(private_folder_, {});
  state_ = State::kFinishing;
  if (!ok) {
    // The engine removes its partial file itself; the folder around it is ours to remove.
    if (!private_folder.empty()) {
      run_off_main_loop([private_folder]() -> MainLoopContinuation {
        remove_private_folder(private_folder);
        return {};
      });
    }
    // A reason recorded by the job comes first, then the engine's code; with neither, it is
    // reported as a network failure.
    end_with(!failure_text_.empty()
                 ? failure_text_
                 : failure_text(error_code_.value_or(WEBKIT_DOWNLOAD_ERROR_NETWORK), name_, folder_name_));
    return;
  }
  run_off_main_loop(
      [weak = weak_from_this(), private_folder, folder = folder_, name = name_]() -> MainLoopContinuation {
        // The name may already be taken in the folder, so the notice uses the name the move
        // returns. The move completes even if the job is gone; only the notice is then left out.
        MoveOutcome moved = move_to_free_name(private_folder / name, folder, name);
        remove_private_folder(private_folder);
        return [weak, moved] {
          if (auto self = weak.lock()) self->saved(moved.name, moved.failure);
        };
      });
}

void DownloadJob::saved(const std::string& final_name, const std::string& failure) {
  if (!failure.empty()) {
    end_with(download_texts::not_saved(name_, folder_name_, failure));
    return;
  }
  state_ = State::kOver;
  GtkWindow* window = notice_window();
  const std::filesystem::path file = folder_ / final_name;
  // The buttons outlive the job's work, so they hold the path by value and the window weakly: a
  // click after the window has gone does nothing.
  const GWeakPtr<GtkWindow> shown_in(window);
  NoticeAction open{std::string(download_texts::kOpen), [shown_in, file] {
                      if (auto w = shown_in.lock()) open_saved_file(w.get(), file);
                    }};
  NoticeAction show{std::string(download_texts::kShowInFolder), [shown_in, file] {
                      if (auto w = shown_in.lock()) show_saved_file_in_folder(w.get(), file);
                    }};
  show_notice(window, Notice{.text = download_texts::saved(folder_name_, final_name),
                             .actions = {open, show},
                             .lifetime = kEndNoticeLifetime});
}

void DownloadJob::end_with(const std::string& text) {
  state_ = State::kOver;
  show_notice(notice_window(), Notice{.text = text, .lifetime = kEndNoticeLifetime});
}

// Prefers the window of the page that started the download, then the active window, then the first
// in the application's list; null when there is none.
GtkWindow* DownloadJob::notice_window() const {
  if (auto view = source_.lock()) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view.get()));
    if (root && GTK_IS_WINDOW(root)) return GTK_WINDOW(root);
  }
  if (GtkWindow* active = gtk_application_get_active_window(app_)) return active;
  GList* windows = gtk_application_get_windows(app_);
  return windows ? GTK_WINDOW(windows->data) : nullptr;
}

}  // namespace vexo
