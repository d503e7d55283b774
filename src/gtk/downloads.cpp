/*
 * Takes the downloads of the network session, decides whether each may run, and keeps a
 * DownloadJob for those that do. A web view's response policy turns suitable answers into
 * downloads; the session then emits "download-started", where the address, the requesting page and
 * the number of running jobs are checked before a job is made. The job list hangs on the
 * application and the opener of a secondary view hangs on that view, so install_downloads has to
 * run before a download can start. At shutdown the jobs still in the list are abandoned.
 */
#include "gtk/downloads.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/download_files.h"
#include "core/download_names.h"
#include "core/download_texts.h"
#include "core/local_origin.h"
#include "core/url_policy.h"
#include "gtk/background.h"
#include "gtk/download_job.h"
#include "gtk/gobject.h"
#include "gtk/notices.h"
#include "gtk/page_address.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kJobsKey[] = "vexo-downloads";
constexpr char kOpenerKey[] = "vexo-download-opener";
// A page starting downloads in a loop must not open files and connections without end.
constexpr int kMaxRunningDownloads = 10;

using Jobs = std::vector<std::shared_ptr<DownloadJob>>;

// Dereferences without a check: install_downloads must have stored the list on this application
// first.
Jobs& jobs_of(GtkApplication* app) { return *static_cast<Jobs*>(g_object_get_data(G_OBJECT(app), kJobsKey)); }

std::filesystem::path download_folder() {
  return choose_download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
}

GtkWindow* window_of(WebKitWebView* view) {
  GtkRoot* root = view ? gtk_widget_get_root(GTK_WIDGET(view)) : nullptr;
  return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

// Gives a strong reference, so the opener stays alive while the caller holds it; empty when the
// view has no opener or the opener is already gone.
GObjectPtr<WebKitWebView> opener_of(WebKitWebView* view) {
  const auto* opener = static_cast<GWeakPtr<WebKitWebView>*>(g_object_get_data(G_OBJECT(view), kOpenerKey));
  return opener ? opener->lock() : GObjectPtr<WebKitWebView>();
}

// A secondary window whose page asked for a download before it showed anything ("Abrir link em nova
// janela" on a download link) would stay empty and white.
GtkWindow* window_opened_only_for(WebKitWebView* view) {
  GtkWindow* window = window_of(view);
  // The main window is never a candidate, however empty, and one committed address is enough to
  // keep a secondary window open.
  if (!window || label_of(window) == kMainWindowLabel || !committed_address(view).empty()) return nullptr;
  return window;
}

gboolean destroy_window(gpointer data) {
  // Takes the heap-allocated weak reference back, so it is freed even when the window closed
  // before the idle callback ran.
  std::unique_ptr<GWeakPtr<GtkWindow>> window(static_cast<GWeakPtr<GtkWindow>*>(data));
  if (auto alive = window->lock()) gtk_window_destroy(alive.get());
  return G_SOURCE_REMOVE;
}

// Not inside the engine's signal: the view may still be on its way out of it.
void close_later(GtkWindow* window) {
  if (window) g_idle_add(destroy_window, new GWeakPtr<GtkWindow>(window));
}

std::string requested_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

int running_count(const Jobs& jobs) {
  return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const auto& job) { return !job->over(); }));
}

void start_download(GtkApplication* app, WebKitDownload* download) {
  Jobs& jobs = jobs_of(app);
  // Jobs that ended stay in the list until the next download starts; dropping them here keeps it
  // from growing over a long session.
  std::erase_if(jobs, [](const auto& job) { return job->over(); });

  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWindow* empty_window = view ? window_opened_only_for(view) : nullptr;
  // The notices of a window that closes go to the window whose page opened it.
  const GObjectPtr<WebKitWebView> opener = empty_window ? opener_of(view) : GObjectPtr<WebKitWebView>();
  // Null when the empty window's opener is gone; the requester is then the empty string and
  // window_of gives no window.
  WebKitWebView* source = empty_window ? opener.get() : view;
  close_later(empty_window);

  const std::string requester = source ? committed_address(source) : "";
  // Judged by the page that asked, which for a window opened just for the download is the opener's
  // page, since the window itself has committed none.
  if (!may_download(requested_uri(download), requester)) {
    webkit_download_cancel(download);
    // The start page has nothing to download: nothing to tell either.
    if (!is_local_origin_url(requester))
      show_notice(window_of(source), Notice{.text = std::string(download_texts::kRefused)});
    return;
  }
  // The new download is not in the list yet: with 9 running it becomes the tenth, with 10 it is
  // cancelled.
  if (running_count(jobs) >= kMaxRunningDownloads) {
    webkit_download_cancel(download);
    GtkWindow* window = window_of(source);
    show_notice(window ? window : gtk_application_get_active_window(app),
                Notice{.text = download_texts::too_many(kMaxRunningDownloads)});
    return;
  }
  auto job = std::make_shared<DownloadJob>(app, download, source, download_folder());
  // The list owns the job before start() connects it, so it outlives this function.
  jobs.push_back(job);
  job->start();
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer app) {
  try {
    start_download(GTK_APPLICATION(app), download);
  } catch (...) {
    // A C++ exception must not unwind through GLib's C frames, so the download ends here instead.
    webkit_download_cancel(download);
  }
}

void on_shutdown(GApplication* app, gpointer) {
  try {
    for (const auto& job : jobs_of(GTK_APPLICATION(app))) job->abandon();
  } catch (...) {
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the decision to the engine's default handling; navigation and new-window
  // decisions go that way.
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  if (!response) return FALSE;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  const bool can_show = webkit_response_policy_decision_is_mime_type_supported(response_decision);
  if (!response_is_download(static_cast<int>(webkit_uri_response_get_status_code(response)), can_show,
                            disposition ? disposition : "")) {
    return FALSE;
  }
  // The engine now emits "download-started" for this answer, which leads to start_download; TRUE
  // stops other handlers from deciding again.
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace

void install_downloads(GtkApplication* app, WebKitNetworkSession* session) {
  // Stored before the signals are connected, because both handlers read it; the application frees
  // it.
  g_object_set_data_full(G_OBJECT(app), kJobsKey, new Jobs(), delete_user_data<Jobs>);
  // One client runs per user, so nothing downloads yet: what a crash left half done goes.
  run_off_main_loop([folder = download_folder()]() -> MainLoopContinuation {
    remove_left_private_folders(folder);
    return {};
  });
  g_signal_connect_object(session, "download-started", G_CALLBACK(on_download_started), app, G_CONNECT_DEFAULT);
  g_signal_connect(app, "shutdown", G_CALLBACK(on_shutdown), nullptr);
}

void attach_downloads(WebKitWebView* view, WebKitWebView* opener) {
  if (opener) {
    // Held weakly, so a secondary view does not keep its opener alive.
    g_object_set_data_full(G_OBJECT(view), kOpenerKey, new GWeakPtr<WebKitWebView>(opener),
                           delete_user_data<GWeakPtr<WebKitWebView>>);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace vexo
