// Saves one server in the client's data folder exactly where the start page keeps it (its own
// storage at the local origin), as the last one opened: the next start of the client reopens it.
// Runs the real client in this process, in the desktop its environment names.
//
//   vexo-bench-primer BASE      (BASE: "http://127.0.0.1:<port>")
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "build_info.h"
#include "gtk/gobject.h"
#include "gtk/startup.h"
#include "gtk/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = condition();
  while (!met && Clock::now() < until) {
    g_main_context_iteration(nullptr, TRUE);
    met = condition();
  }
  g_source_remove(tick);
  return met;
}

WebKitWebView* start_page(GtkApplication* app) { return vexo::web_view_of(vexo::find_window(app, vexo::kMainWindowLabel)); }

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexo-bench-primer BASE\n");
    return 2;
  }
  const std::string base = argv[1];
  auto shell = vexo::build_client();
  if (!shell) return 1;
  shell->activate();
  GtkApplication* app = shell->application();
  const bool loaded = run_until(
      [&] {
        WebKitWebView* view = start_page(app);
        return view && !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view);
      },
      30s);
  if (!loaded) return 1;

  const nlohmann::json saved = nlohmann::json::array({{{"base", base}, {"papel", vexo::build::kRole}, {"apelido", ""}}});
  const std::string script = "localStorage.setItem('vexo-servidores', " + nlohmann::json(saved.dump()).dump() +
                             "); localStorage.setItem('vexo-ultimo', " + nlohmann::json(base).dump() +
                             "); return localStorage.getItem('vexo-ultimo');";
  struct Outcome {
    bool done = false;
    bool ok = false;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      start_page(app), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* raw_error = nullptr;
        auto value = vexo::GObjectPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &raw_error));
        vexo::GErrorPtr error(raw_error);
        out->done = true;
        out->ok = value && !error;
      },
      &outcome);
  if (!run_until([&] { return outcome.done; }, 15s) || !outcome.ok) return 1;

  // Closing the windows ends the page, which hands its storage to the engine's storage process.
  for (GList* item = gtk_application_get_windows(app); item; item = gtk_application_get_windows(app)) {
    gtk_window_destroy(GTK_WINDOW(item->data));
  }
  run_until([] { return false; }, 500ms);
  return 0;
}
