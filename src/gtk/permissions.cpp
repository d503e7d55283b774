/*
 * Answers the permission requests and permission queries of web views, and tells the engine what
 * is already remembered. A request goes from on_permission_request to decide, which answers it at
 * once or passes it to ask; ask joins it to an open question of the view or shows a new notice,
 * whose buttons and closing end in Question::answer. The remembered answers sit in one store on
 * the application, the open questions on each view. install_permissions has to come before the
 * signals of attached views, since store_of expects the store to be there.
 */
#include "gtk/permissions.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/permission_texts.h"
#include "core/web_origin.h"
#include "gtk/gobject.h"
#include "gtk/notices.h"
#include "gtk/notification_store.h"
#include "gtk/page_address.h"

namespace vexo {
namespace {

using permission_texts::Asked;

constexpr char kStoreKey[] = "vexo-notification-store";
constexpr char kQuestionsKey[] = "vexo-permission-questions";
constexpr char kAnswersFile[] = "notification-permissions.json";
// A page repeating its request while the operator has not answered yet joins the question shown.
constexpr std::size_t kMaxRequestsPerQuestion = 16;

using StorePtr = std::shared_ptr<NotificationStore>;

// Returns a shared pointer of its own, so a question can hold the store for as long as it waits.
StorePtr store_of(GtkApplication* app) { return *static_cast<StorePtr*>(g_object_get_data(G_OBJECT(app), kStoreKey)); }

// One question shown over a page, and every request that waits for its answer.
struct Question {
  Asked asked;
  std::string origin;  // as answers are remembered: "http://127.0.0.1:8080"
  StorePtr store;      // set when the answer is remembered
  std::vector<GObjectPtr<WebKitPermissionRequest>> requests;
  bool answered = false;

  // Only the first call counts; later ones find the question answered and change nothing. One
  // answer settles every request that joined, and clearing the list then releases the references
  // held on them.
  void answer(bool allow, bool remember) {
    if (answered) return;
    answered = true;
    for (const auto& request : requests) {
      allow ? webkit_permission_request_allow(request.get()) : webkit_permission_request_deny(request.get());
    }
    requests.clear();
    // Microphone and camera questions carry no store, so their buttons may pass remember as true
    // and still leave nothing behind.
    if (remember && store) store->remember(origin, allow ? NotificationAnswer::kAllow : NotificationAnswer::kBlock);
  }
};
using Questions = std::vector<std::shared_ptr<Question>>;

// The list is made at the view's first question and freed with the view.
Questions& questions_of(WebKitWebView* view) {
  auto* questions = static_cast<Questions*>(g_object_get_data(G_OBJECT(view), kQuestionsKey));
  if (!questions) {
    questions = new Questions();
    g_object_set_data_full(G_OBJECT(view), kQuestionsKey, questions, delete_user_data<Questions>);
  }
  return *questions;
}

GtkWindow* window_of(WebKitWebView* view) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

void ask(WebKitWebView* view, WebKitPermissionRequest* request, Asked asked, const WebOrigin& origin, StorePtr store) {
  Questions& questions = questions_of(view);
  // Answered questions leave the list here and not in answer(), so a new request can't join one
  // that is already settled.
  std::erase_if(questions, [](const auto& question) { return question->answered; });
  for (const auto& question : questions) {
    // Both the kind and the origin must match: a page that asks for the camera while its
    // microphone question is open gets a second question.
    if (question->asked != asked || question->origin != origin.serialised()) continue;
    // The request that opened the question counts too, so 16 can wait together; a 17th is denied
    // at once and the question stays open for the others.
    if (question->requests.size() >= kMaxRequestsPerQuestion) {
      webkit_permission_request_deny(request);
    } else {
      question->requests.push_back(GObjectPtr<WebKitPermissionRequest>::share(request));
    }
    return;
  }
  GtkWindow* window = window_of(view);
  // Without a window no notice could be shown, and the request would wait for an answer nobody can
  // give.
  if (!window) {
    webkit_permission_request_deny(request);
    return;
  }
  auto question = std::make_shared<Question>(Question{asked, origin.serialised(), std::move(store), {}});
  question->requests.push_back(GObjectPtr<WebKitPermissionRequest>::share(request));
  questions.push_back(question);
  // The callbacks share ownership of the question and keep it alive as long as the notice holds
  // them. Both buttons remember the answer; closing, also when a newer notice pushes this one out,
  // denies without remembering, so the page may ask again.
  show_notice(window,
              Notice{
                  .text = permission_texts::question(asked, origin.label()),
                  .actions = {{std::string(permission_texts::kAllow), [question] { question->answer(true, true); }},
                              {std::string(permission_texts::kBlock), [question] { question->answer(false, true); }}},
                  .lifetime = std::chrono::seconds(0),
                  .closed = [question] { question->answer(false, false); },
              });
}

// Screen capture is ruled out before the device checks, whatever else the request names. An empty
// result makes decide deny the request.
std::optional<Asked> media_asked(WebKitUserMediaPermissionRequest* request) {
  if (webkit_user_media_permission_is_for_display_device(request)) return std::nullopt;
  const bool audio = webkit_user_media_permission_is_for_audio_device(request);
  const bool video = webkit_user_media_permission_is_for_video_device(request);
  if (audio && video) return Asked::kMicrophoneAndCamera;
  if (audio) return Asked::kMicrophone;
  if (video) return Asked::kCamera;
  return std::nullopt;
}

void decide(GtkApplication* app, WebKitWebView* view, WebKitPermissionRequest* request) {
  // The committed address names the document that is running; the view's URI may already be that
  // of the next load, and the question would then name the wrong server.
  const auto origin = web_origin_of(committed_address(view));
  if (!origin) {  // the start page, or a window that shows nothing yet
    webkit_permission_request_deny(request);
    return;
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    StorePtr store = store_of(app);
    // A remembered answer settles the request without a notice, whether it was to allow or to
    // block.
    if (const auto answer = store->find(origin->serialised())) {
      *answer == NotificationAnswer::kAllow ? webkit_permission_request_allow(request)
                                            : webkit_permission_request_deny(request);
      return;
    }
    ask(view, request, Asked::kNotifications, *origin, std::move(store));
    return;
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    if (const auto asked = media_asked(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) {
      ask(view, request, *asked, *origin, nullptr);
      return;
    }
  }
  webkit_permission_request_deny(request);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer app) {
  const bool engine_rule =
      WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request) || WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request);
  // FALSE leaves the request to the engine's default handling. Without a web origin the same
  // request goes on to decide, which denies it.
  if (engine_rule && web_origin_of(committed_address(view))) return FALSE;
  try {
    decide(GTK_APPLICATION(app), view, request);
  } catch (...) {
    // Exceptions must not unwind through the C code that emits the signal, and the page still gets
    // an answer.
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Works from the origin named in the query, not from the view's address. No stored answer gives
// PROMPT, which tells the page that asking would still show a question.
WebKitPermissionState remembered_state(GtkApplication* app, WebKitPermissionStateQuery* query) {
  WebKitSecurityOrigin* security = webkit_permission_state_query_get_security_origin(query);
  GCharPtr text(security ? webkit_security_origin_to_string(security) : nullptr);
  const auto origin = text ? web_origin_of(text.get()) : std::nullopt;
  if (!origin) return WEBKIT_PERMISSION_STATE_DENIED;  // the start page
  const auto answer = store_of(app)->find(origin->serialised());
  if (!answer) return WEBKIT_PERMISSION_STATE_PROMPT;
  return *answer == NotificationAnswer::kAllow ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED;
}

// navigator.permissions.query({name: "notifications"}) answers what the operator said.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer app) {
  const char* name = webkit_permission_state_query_get_name(query);
  if (!name || std::string_view(name) != "notifications") return FALSE;
  // DENIED stands if the lookup throws, so the query is finished with a definite state in either
  // case.
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
  try {
    state = remembered_state(GTK_APPLICATION(app), query);
  } catch (...) {
  }
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer app) {
  try {
    store_of(GTK_APPLICATION(app))->tell_engine(context);
  } catch (...) {
  }
}

}  // namespace

void install_permissions(GtkApplication* app, WebKitWebContext* context, const std::filesystem::path& data_folder) {
  auto store = std::make_shared<NotificationStore>(data_folder / kAnswersFile);
  // The store has to be owned by a shared_ptr, because its background write takes weak_from_this;
  // the application holds a heap copy of that pointer and frees it at its own end.
  g_object_set_data_full(G_OBJECT(app), kStoreKey, new StorePtr(std::move(store)), delete_user_data<StorePtr>);
  g_signal_connect_object(context, "initialize-notification-permissions",
                          G_CALLBACK(on_initialize_notification_permissions), app, G_CONNECT_DEFAULT);
}

void attach_permissions(GtkApplication* app, WebKitWebView* view) {
  g_signal_connect_object(view, "permission-request", G_CALLBACK(on_permission_request), app, G_CONNECT_DEFAULT);
  g_signal_connect_object(view, "query-permission-state", G_CALLBACK(on_query_permission_state), app,
                          G_CONNECT_DEFAULT);
}

}  // namespace vexo
