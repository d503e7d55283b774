#include "gtk/load_failures.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/assets.h"
#include "core/failure_screen.h"
#include "core/menu_model.h"
#include "core/recovery.h"
#include "core/server_check.h"
#include "gtk/gobject.h"
#include "gtk/engine.h"
#include "gtk/page_address.h"
#include "gtk/shell.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kStateKey[] = "vexo-load-failures";
// The host changes the screen's countdown from a script world of its own.
constexpr char kScreenWorld[] = "vexo-tela-de-falha";
constexpr long kCheckTimeoutMs = 3000;
constexpr guint kSecondMs = 1000;

bool is_web_address(std::string_view uri) { return uri.starts_with("http://") || uri.starts_with("https://"); }

bool is_domain(const GError* error, const char* name) {
  return std::string_view(g_quark_to_string(error->domain)) == name;
}

// The network reasons a main-frame load fails for; nothing for the engine's own outcomes (a
// cancelled load, a policy decision, a download, a plugin or media document), which it handles.
std::optional<FailureKind> network_failure(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED: return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED: return FailureKind::ConnectionRefused;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return FailureKind::Unreachable;
      case G_IO_ERROR_TIMED_OUT: return FailureKind::TimedOut;
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_PARTIAL_INPUT: return FailureKind::ConnectionLost;
      default: return FailureKind::Other;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return FailureKind::UnknownName;
  if (error->domain == G_TLS_ERROR) {
    return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? FailureKind::CertificateRefused
                                                      : FailureKind::SecureConnectionFailed;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return FailureKind::ConnectionLost;
      case WEBKIT_NETWORK_ERROR_FAILED: return FailureKind::Other;
      default: return std::nullopt;
    }
  }
  // The HTTP library's own errors: an answer it could not read, redirects without end.
  if (is_domain(error, "soup-session-error-quark")) return FailureKind::BadAnswer;
  return std::nullopt;
}

void set_status_text(WebKitWebView* view, const std::string& text) {
  const std::string script = "(function(){var e=document.getElementById(" + nlohmann::json(kRetryStatusId).dump() +
                             ");if(e)e.textContent=" + nlohmann::json(text).dump() + ";})()";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kScreenWorld, nullptr, nullptr, nullptr, nullptr);
}

// The failure handling of one web view; it lives as long as the view.
class FailureState : public std::enable_shared_from_this<FailureState> {
 public:
  FailureState(WebKitWebView* view, GtkApplication* app, bool main_window)
      : view_(view), app_(app), main_window_(main_window) {}
  ~FailureState() { stop_countdown(); }
  FailureState(const FailureState&) = delete;
  FailureState& operator=(const FailureState&) = delete;

  void show(const std::string& uri, FailureKind kind) {
    if (!failure_ || failure_->uri != uri) attempt_ = 0;
    failure_ = Failure{uri, kind};
    stop_countdown();
    const long pause = retry_pause(attempt_).count();
    render(pause);
    if (retries_by_itself(kind)) start_countdown(pause);
  }

  // The page the view shows: the failed page behind the screen, or the page itself.
  std::string page_uri() const {
    if (failure_) return failure_->uri;
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }

  void failed_now() { failed_this_load_ = true; }

  void on_load_changed(WebKitLoadEvent event) {
    const char* current = webkit_web_view_get_uri(view_);
    const std::string uri = current ? current : "";
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        if (render_requested_ && uri == screen_uri_) {
          render_requested_ = false;
          phase_ = Phase::Rendering;
          return;
        }
        // The operator, a page or a try loads something: the countdown stops; it starts again only
        // if this load fails too, and from scratch when it is another address.
        render_requested_ = false;
        phase_ = Phase::None;
        failed_this_load_ = false;
        stop_countdown();
        if (failure_ && uri != failure_->uri) forget();
        return;
      case WEBKIT_LOAD_COMMITTED:
        if (phase_ == Phase::Rendering) phase_ = Phase::Shown;
        return;
      case WEBKIT_LOAD_FINISHED:
        if (phase_ == Phase::Rendering) phase_ = Phase::Shown;
        if (phase_ == Phase::None && !failed_this_load_) forget();  // the page came
        return;
      default: return;
    }
  }

  void run(FailureScreenCommand command) {
    if (phase_ != Phase::Shown || !failure_ || committed_address(view_) != screen_uri_) return;
    if (command == FailureScreenCommand::RetryNow) {
      stop_countdown();
      webkit_web_view_load_uri(view_, failure_->uri.c_str());
    } else if (main_window_) {
      // The same as the menu's "Trocar de servidor…".
      g_action_group_activate_action(G_ACTION_GROUP(app_), kMenuEventAction,
                                     g_variant_new_string(std::string(kChooseServerId).c_str()));
    }
  }

 private:
  struct Failure {
    std::string uri;
    FailureKind kind;
  };
  enum class Phase { None, Rendering, Shown };

  void forget() {
    failure_.reset();
    attempt_ = 0;
  }

  void render(long pause) {
    const GeneratedConfig& config = Engine::of(app_).config();
    const ServedAsset logo = serve_asset(config.assets, "/marcas/logo-" + config.identity.role + ".png");
    const FailureScreen screen{
        .kind = failure_->kind,
        .failed_uri = failure_->uri,
        .product_name = config.identity.product_name,
        .role = config.identity.role,
        .logo = logo.content_type == "image/png" ? logo.content : std::span<const unsigned char>(),
        .offers_other_server = main_window_,
        .retry_in_seconds = pause,
    };
    const std::string html = failure_screen_html(screen);
    // At the failed address, so that it stays the window's address and Ctrl+R tries it again. A
    // page of the local origin (the start page) is never the base: the screen would be local.
    screen_uri_ = is_web_address(failure_->uri) ? failure_->uri : "about:blank";
    render_requested_ = true;
    webkit_web_view_load_alternate_html(view_, html.c_str(), screen_uri_.c_str(), screen_uri_.c_str());
  }

  void start_countdown(long seconds) {
    seconds_left_ = seconds;
    countdown_ = g_timeout_add(kSecondMs, on_tick, this);
  }

  void stop_countdown() {
    if (countdown_ != 0) g_source_remove(countdown_);
    countdown_ = 0;
    awaiting_check_ = false;
  }

  static gboolean on_tick(gpointer data) {
    auto* state = static_cast<FailureState*>(data);
    if (--state->seconds_left_ > 0) {
      state->show_status(retry_countdown_text(state->seconds_left_));
      return G_SOURCE_CONTINUE;
    }
    state->countdown_ = 0;
    state->show_status(std::string(kRetryingText));
    state->start_check();
    return G_SOURCE_REMOVE;
  }

  void show_status(const std::string& text) {
    if (phase_ == Phase::Shown) set_status_text(view_, text);
  }

  // One try: off the main loop, at most one at a time for the view.
  void start_check() {
    awaiting_check_ = true;
    if (checking_) return;  // the answer of the try still out counts for this one
    checking_ = true;
    // GLib's task threads make the request; the answer comes back on the main loop.
    GTask* task = g_task_new(nullptr, nullptr, on_check_done, nullptr);
    g_task_set_task_data(task, new CheckJob{weak_from_this(), failure_->uri}, delete_user_data<CheckJob>);
    g_task_run_in_thread(task, run_check);
    g_object_unref(task);
  }

  struct CheckJob {
    std::weak_ptr<FailureState> state;
    std::string uri;
    bool answered = false;  // written by the task's thread, read once it returned
  };

  static void run_check(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<CheckJob*>(data);
    job->answered = server_answers(job->uri, kCheckTimeoutMs);
    g_task_return_boolean(task, TRUE);
  }

  static void on_check_done(GObject*, GAsyncResult* result, gpointer) {
    const auto* job = static_cast<const CheckJob*>(g_task_get_task_data(G_TASK(result)));
    if (const auto state = job->state.lock()) state->on_checked(job->uri, job->answered);
  }

  void on_checked(const std::string& uri, bool answered) {
    checking_ = false;
    if (!awaiting_check_ || !failure_ || failure_->uri != uri) return;
    awaiting_check_ = false;
    ++attempt_;
    if (answered) {
      webkit_web_view_load_uri(view_, uri.c_str());
    } else {
      const long pause = retry_pause(attempt_).count();
      show_status(retry_countdown_text(pause));
      start_countdown(pause);
    }
  }

  WebKitWebView* view_;  // owns this state
  GtkApplication* app_;  // outlives every window
  bool main_window_;
  std::optional<Failure> failure_;
  int attempt_ = 0;
  Phase phase_ = Phase::None;
  std::string screen_uri_;
  bool render_requested_ = false;
  bool failed_this_load_ = false;
  guint countdown_ = 0;
  long seconds_left_ = 0;
  bool checking_ = false;
  bool awaiting_check_ = false;
};

using StatePtr = std::shared_ptr<FailureState>;

FailureState* state_of(WebKitWebView* view) {
  auto* state = view ? static_cast<StatePtr*>(g_object_get_data(G_OBJECT(view), kStateKey)) : nullptr;
  return state ? state->get() : nullptr;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, gpointer) {
  FailureState* state = state_of(view);
  if (!state || !uri || !error) return FALSE;
  state->failed_now();
  const auto kind = network_failure(error);
  if (!kind || !is_web_address(uri)) return FALSE;
  try {
    state->show(uri, *kind);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

gboolean on_tls_failed(WebKitWebView* view, const char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer) {
  FailureState* state = state_of(view);
  if (!state || !uri || !is_web_address(uri)) return FALSE;
  state->failed_now();
  try {
    state->show(uri, FailureKind::CertificateRefused);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (FailureState* state = state_of(view)) state->on_load_changed(event);
}

}  // namespace

void watch_load_failures(GtkWindow* window, WebKitWebView* view) {
  GtkApplication* app = gtk_window_get_application(window);
  auto* state = new StatePtr(std::make_shared<FailureState>(view, app, label_of(window) == kMainWindowLabel));
  g_object_set_data_full(G_OBJECT(view), kStateKey, state, delete_user_data<StatePtr>);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void run_failure_screen_command(WebKitWebView* view, FailureScreenCommand command) {
  if (FailureState* state = state_of(view)) state->run(command);
}

void show_screen_stopped(WebKitWebView* view) {
  FailureState* state = state_of(view);
  if (!state) return;
  const std::string uri = state->page_uri();
  if (uri.empty()) return;
  try {
    state->show(uri, FailureKind::ScreenStopped);
  } catch (...) {
  }
}

}  // namespace vexo
