/*
 * Keeps a menu section in step with the open browser windows and enables the main window's actions
 * only while that window is open. Window signals and title changes don't touch the menu; they
 * queue one idle refresh, which rebuilds the whole list from the application's windows. Each entry
 * activates one shared action with the window's label as target. The state hangs on the
 * application and must be stored before a signal or refresh uses it.
 */
#include "gtk/window_menu.h"

#include <algorithm>

#include "core/menu_model.h"
#include "gtk/gobject.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kStateKey[] = "vexo-window-menu";
constexpr char kOrderKey[] = "vexo-window-order";
// Takes the label of the window to bring forward.
constexpr char kShowWindowAction[] = "mostrar-janela";

struct WindowMenu {
  GObjectPtr<GMenu> list;
  std::vector<std::string> main_window_actions;
  // Id of the queued idle call, or 0 when none is waiting.
  guint refresh_source = 0;
  guint next_order = 1;

  ~WindowMenu() {
    // The idle call holds a bare application pointer and looks this state up, so it must not
    // outlive either.
    if (refresh_source) g_source_remove(refresh_source);
  }
};

WindowMenu& state_of(GtkApplication* app) {
  return *static_cast<WindowMenu*>(g_object_get_data(G_OBJECT(app), kStateKey));
}

// GTK's menus read "_" as the mark of a mnemonic; a page's title means its underscores literally.
std::string without_mnemonics(const std::string& text) {
  // Doubling makes GTK show one literal underscore: "a_b" becomes "a__b".
  std::string escaped;
  for (const char c : text) {
    escaped += c;
    if (c == '_') escaped += '_';
  }
  return escaped;
}

struct Listed {
  bool main;
  guint order;
  std::string label;
  std::string title;
};

std::vector<Listed> open_windows(GtkApplication* app) {
  std::vector<Listed> listed;
  for (GList* item = gtk_application_get_windows(app); item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const std::string label = label_of(window);
    if (label.empty()) continue;  // not one of the browser windows
    const char* title = gtk_window_get_title(window);
    // A window that was never numbered reads as 0 and sorts before the numbered ones.
    listed.push_back({label == kMainWindowLabel, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(window), kOrderKey)),
                      label, title ? title : ""});
  }
  // GTK lists windows by most recent focus, which would reshuffle the menu as the operator
  // switches. The main window comes first, the rest in the order they were added: with numbers 3,
  // 1 (main) and 2, the result is 1, 2, 3.
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.main != b.main ? a.main : a.order < b.order; });
  return listed;
}

gboolean refresh(gpointer data) {
  auto* app = static_cast<GtkApplication*>(data);
  WindowMenu& state = state_of(app);
  // Cleared first because returning G_SOURCE_REMOVE ends this source. A stale id would stop
  // schedule_refresh from queuing another, even after an exception below.
  state.refresh_source = 0;
  try {
    const std::vector<Listed> windows = open_windows(app);
    g_menu_remove_all(state.list.get());
    const std::string action = std::string("app.") + kShowWindowAction;
    for (const Listed& window : windows) {
      const std::string text = without_mnemonics(window_list_label(window.main, window.title));
      auto entry = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(text.c_str(), nullptr));
      // The label goes in as a value, not inside a detailed action string, so its characters are
      // never parsed. The menu item takes over the floating variant.
      g_menu_item_set_action_and_target_value(entry.get(), action.c_str(), g_variant_new_string(window.label.c_str()));
      g_menu_append_item(state.list.get(), entry.get());
    }
    // Looking at the front entry is enough, as the sort puts the main window there.
    const bool main_open = !windows.empty() && windows.front().main;
    for (const std::string& name : state.main_window_actions) {
      // Names not registered on the application are skipped; those found must be GSimpleActions.
      if (GAction* item = g_action_map_lookup_action(G_ACTION_MAP(app), name.c_str())) {
        g_simple_action_set_enabled(G_SIMPLE_ACTION(item), main_open);
      }
    }
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

// Windows come and go, and change titles, in bursts (a page opening several at once): the menu is
// made again once the burst is over. A new window also gets its label only after it joined the
// application.
void schedule_refresh(GtkApplication* app) {
  WindowMenu& state = state_of(app);
  // Three windows added in one burst queue a single refresh, since the id stays set until it runs.
  if (!state.refresh_source) state.refresh_source = g_idle_add(refresh, app);
}

void on_title_changed(GtkWindow*, GParamSpec*, gpointer app) { schedule_refresh(GTK_APPLICATION(app)); }

void on_window_added(GtkApplication* app, GtkWindow* window, gpointer) {
  // Numbers only grow and are not reused, so closing a window leaves the order of the others
  // unchanged.
  g_object_set_data(G_OBJECT(window), kOrderKey, GUINT_TO_POINTER(state_of(app).next_order++));
  g_signal_connect_object(window, "notify::title", G_CALLBACK(on_title_changed), app, G_CONNECT_DEFAULT);
  schedule_refresh(app);
}

void on_window_removed(GtkApplication* app, GtkWindow*, gpointer) { schedule_refresh(app); }

void on_show_window(GSimpleAction*, GVariant* label, gpointer app) {
  if (!label) return;
  // The target is a label, not a pointer, so an entry whose window has closed since the last
  // refresh simply finds nothing.
  if (GtkWindow* window = find_window(GTK_APPLICATION(app), g_variant_get_string(label, nullptr))) {
    gtk_window_present(window);
  }
}

}  // namespace

void follow_open_windows(GtkApplication* app, GMenu* list, std::vector<std::string> main_window_actions) {
  // Shares the list with the caller, who places it in the menu; refresh edits that same object.
  auto* state = new WindowMenu{.list = GObjectPtr<GMenu>::share(list), .main_window_actions = std::move(main_window_actions)};
  g_object_set_data_full(G_OBJECT(app), kStateKey, state, delete_user_data<WindowMenu>);

  auto show = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kShowWindowAction, G_VARIANT_TYPE_STRING));
  g_signal_connect_object(show.get(), "activate", G_CALLBACK(on_show_window), app, G_CONNECT_DEFAULT);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(show.get()));

  g_signal_connect(app, "window-added", G_CALLBACK(on_window_added), nullptr);
  g_signal_connect(app, "window-removed", G_CALLBACK(on_window_removed), nullptr);
  // Called directly, not queued, so the list and the actions' enabled state are right before the
  // loop runs.
  refresh(app);
}

}  // namespace vexo
