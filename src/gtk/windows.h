#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <string_view>

namespace vexo {

inline constexpr char kMainWindowLabel[] = "principal";
inline constexpr char kInitialTitle[] = "Vexo";
inline constexpr int kWebViewWidth = 1600;
inline constexpr int kWebViewHeight = 950;
inline constexpr int kMainMinimumWidth = 1100;
inline constexpr int kMainMinimumHeight = 700;

struct Size {
  int width;
  int height;
};

// How one window of the client is made. Every window is a web view under the application menu bar,
// carries the bridge and the link-target page script, follows its page's title and hands its pages'
// new-window requests to the new-window handler.
struct BrowserWindowSpec {
  std::string label;
  // Loaded at once; empty leaves the view untouched, as the engine expects of a popup's view.
  std::string first_uri;
  Size web_view_size{kWebViewWidth, kWebViewHeight};
  std::optional<Size> minimum_web_view_size;
  // Popups share the engine environment (web process, session) of the page that opened them.
  WebKitWebView* related_view = nullptr;
};

// Builds the window, not yet shown. It belongs to `app` and is destroyed when closed.
GtkWindow* build_browser_window(GtkApplication* app, const BrowserWindowSpec& options);

WebKitWebView* web_view_of(GtkWindow* window);
std::string label_of(GtkWindow* window);
GtkWindow* find_window(GtkApplication* app, std::string_view label);

// The main-window setup: opens `principal` on the start page. Reports failure with `error`.
bool setup_main_window(GtkApplication* app, GError** error);

}  // namespace vexo
