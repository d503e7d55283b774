#include "gtk/zoom.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/atomic_file.h"
#include "core/origin_key.h"
#include "gtk/background.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"
#include "gtk/page_address.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kStoreKey[] = "vexo-zoom-store";
constexpr char kZoomFolder[] = "zoom";
constexpr std::size_t kMaxZoomFile = 64;
// Origins whose zoom is held in memory; past that the memory starts again from the disk.
constexpr std::size_t kMaxKnownOrigins = 256;

bool is_normal(double level) { return std::abs(level - kNormalZoom) < 0.001; }

// The zoom of each origin, one small file per origin named by its key; a missing file is 100 %.
class ZoomStore {
 public:
  explicit ZoomStore(std::filesystem::path folder) : disk_(std::make_shared<Disk>()) {
    disk_->folder = std::move(folder);
  }

  // Read on the main loop, once per origin and run: a few bytes, needed before the page first
  // paints, so that it never shows at 100 % and then jumps.
  double level(const std::string& key) {
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    double level = kNormalZoom;
    if (const auto unwritten = disk_->unwritten_level(key)) {
      level = *unwritten;
    } else if (const auto text = read_small_file(disk_->folder / key, kMaxZoomFile)) {
      level = parse_zoom(*text).value_or(kNormalZoom);
    }
    if (known_.size() >= kMaxKnownOrigins) known_.clear();
    known_[key] = level;
    return level;
  }

  void remember(const std::string& key, double level) {
    known_[key] = level;
    disk_->write(key, level);
  }

 private:
  // What the writing thread shares with the main loop: the latest level of each origin not yet on
  // the disk. One thread writes them in turn while there are any; a level changed again before it
  // was written is written once, so nothing queues up.
  struct Disk : std::enable_shared_from_this<Disk> {
    std::filesystem::path folder;
    std::mutex mutex;
    std::map<std::string, double> unwritten;
    bool writing = false;

    std::optional<double> unwritten_level(const std::string& key) {
      std::lock_guard lock(mutex);
      const auto found = unwritten.find(key);
      return found == unwritten.end() ? std::nullopt : std::optional(found->second);
    }

    void write(const std::string& key, double level) {
      std::lock_guard lock(mutex);
      unwritten[key] = level;
      if (writing) return;
      writing = true;
      run_off_main_loop([disk = shared_from_this()] {
        disk->write_until_done();
        return MainLoopContinuation{};
      });
    }

    // A zoom that cannot be written is only not remembered: nothing the operator saved is at stake,
    // so failures are not reported.
    void write_until_done() {
      for (;;) {
        std::map<std::string, double> batch;
        {
          std::lock_guard lock(mutex);
          if (unwritten.empty()) {
            writing = false;
            return;
          }
          batch.swap(unwritten);
        }
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        for (const auto& [key, level] : batch) {
          if (is_normal(level)) {
            std::filesystem::remove(folder / key, ignored);
          } else {
            write_file_atomically(folder / key, format_zoom(level) + "\n");
          }
        }
      }
    }
  };

  std::map<std::string, double> known_;
  std::shared_ptr<Disk> disk_;
};

ZoomStore& store_of(GtkApplication* app) {
  auto* store = static_cast<ZoomStore*>(g_object_get_data(G_OBJECT(app), kStoreKey));
  if (!store) {
    store = new ZoomStore(Engine::of(app).folders().data / kZoomFolder);
    g_object_set_data_full(G_OBJECT(app), kStoreKey, store, delete_user_data<ZoomStore>);
  }
  return *store;
}

GtkApplication* application_of(GtkWindow* window) { return window ? gtk_window_get_application(window) : nullptr; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  GtkApplication* app = application_of(GTK_WINDOW(window));
  const char* uri = webkit_web_view_get_uri(view);
  if (!app || !uri) return;
  try {
    if (const auto key = origin_key(uri)) webkit_web_view_set_zoom_level(view, store_of(app).level(*key));
  } catch (...) {
  }
}

gboolean on_zoom_key(GtkWidget* window, GVariant*, gpointer change) {
  change_zoom(GTK_WINDOW(window), static_cast<ZoomChange>(GPOINTER_TO_INT(change)));
  return TRUE;
}

// Bubbling: the window sees these keys only when the page has not taken them (the engine hands
// back the keys its page leaves alone).
void add_zoom_keys(GtkWindow* window) {
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_BUBBLE);
  for (const ZoomKey& key : zoom_keys()) {
    const std::string trigger(key.trigger);
    GtkShortcutAction* action =
        gtk_callback_action_new(on_zoom_key, GINT_TO_POINTER(static_cast<int>(key.change)), nullptr);
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger.c_str()), action));
  }
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

// The engine scrolls the page with Ctrl held and does not hand the wheel back, so Ctrl+wheel is
// taken before the page: the page never sees a wheel turned with Ctrl held.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer window) {
  const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
  if (!(state & GDK_CONTROL_MASK)) return FALSE;
  if (dy != 0) change_zoom(GTK_WINDOW(window), dy < 0 ? ZoomChange::In : ZoomChange::Out);
  return TRUE;
}

void add_zoom_wheel(GtkWindow* window, WebKitWebView* view) {
  GtkEventController* wheel =
      gtk_event_controller_scroll_new(static_cast<GtkEventControllerScrollFlags>(
          GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  g_signal_connect_object(wheel, "scroll", G_CALLBACK(on_scroll), window, G_CONNECT_DEFAULT);
  gtk_widget_add_controller(GTK_WIDGET(view), wheel);
}

}  // namespace

void attach_zoom(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), window, G_CONNECT_DEFAULT);
  add_zoom_keys(window);
  add_zoom_wheel(window, view);
}

void change_zoom(GtkWindow* window, ZoomChange change) try {
  WebKitWebView* view = web_view_of(window);
  GtkApplication* app = application_of(window);
  if (!view || !app) return;
  const double level = changed_zoom(webkit_web_view_get_zoom_level(view), change);
  const auto key = origin_key(committed_address(view));
  if (!key) {
    webkit_web_view_set_zoom_level(view, level);
    return;
  }
  store_of(app).remember(*key, level);
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    WebKitWebView* other = web_view_of(GTK_WINDOW(item->data));
    if (other && origin_key(committed_address(other)) == key) webkit_web_view_set_zoom_level(other, level);
  }
} catch (...) {
  // Called from key, wheel and menu handlers: nothing may escape into GTK.
}

}  // namespace vexo
