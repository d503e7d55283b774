/*
 * Connects a handler to WebKit's decide-policy signal and turns the URL policy's verdict into an
 * answer. The handler extracts the address and whether a user gesture caused it, and
 * decide_navigation judges them. Then apply either acts and returns TRUE, which ends the signal,
 * or returns FALSE to leave the decision to later handlers and the engine's default.
 */
#include "gtk/navigation_guard.h"

#include <cstdio>

#include "core/failure_texts.h"
#include "core/url_policy.h"
#include "gtk/desktop_launcher.h"
#include "gtk/load_failures.h"

namespace vexo {
namespace {

// TRUE: the decision was taken here.
gboolean apply(WebKitWebView* view, WebKitPolicyDecision* decision, bool new_window, const NavigationDecision& verdict,
               bool user_gesture) {
  if (std::holds_alternative<ShowInEngine>(verdict)) return FALSE;
  if (const auto* desktop = std::get_if<HandToDesktop>(&verdict)) {
    webkit_policy_decision_ignore(decision);
    open_on_desktop(GTK_WIDGET(view), desktop->uri, desktop->scheme);
    return TRUE;
  }
  if (const auto* command = std::get_if<RunFailureScreenCommand>(&verdict)) {
    webkit_policy_decision_ignore(decision);
    // A button command aimed at a new window is dropped without running; the decision is already
    // ignored, so no window opens either.
    if (!new_window) run_failure_screen_command(view, command->command);
    return TRUE;
  }
  // A refused window request is answered by the window request policy (popups.h), which opens
  // only web pages anyway.
  if (new_window) return FALSE;
  webkit_policy_decision_ignore(decision);
  // Only the operator's own clicks are reported, so a page cannot fill the log.
  const auto& refused = std::get<RefuseNavigation>(verdict);
  if (user_gesture && !refused.scheme.empty()) std::fprintf(stderr, "%s\n", refused_scheme_line(refused.scheme).c_str());
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  // The cast below is valid for these two types only; response decisions are a different class and
  // keep the engine's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  try {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri) return FALSE;
    const bool user_gesture = webkit_navigation_action_is_user_gesture(action);
    return apply(view, decision, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                 decide_navigation(uri, user_gesture), user_gesture);
  } catch (...) {
    // An exception must not unwind into the C code that emitted the signal, so the navigation is
    // dropped instead of being let through unjudged.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

}  // namespace

void guard_navigations(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace vexo
