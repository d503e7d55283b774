#include "gtk/menu.h"

#include <memory>
#include <string>
#include <vector>

#include "core/menu_model.h"
#include "core/parsed_uri.h"
#include "gtk/about.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"
#include "gtk/shell.h"
#include "gtk/window_menu.h"
#include "gtk/windows.h"
#include "gtk/zoom.h"

namespace vexo {
namespace {

// The menu model attribute that GTK's menus draw as an item's shortcut.
constexpr char kShortcutAttribute[] = "accel";

std::string action_of(const MenuItem& item) {
  switch (item.kind) {
    case ItemKind::MainWindow:
      return "app." + std::string(item.id);
    case ItemKind::WindowState:
      return "win." + std::string(item.id);
    case ItemKind::Event:
      break;
  }
  return std::string("app.") + kMenuEventAction + "::" + std::string(item.id);
}

void on_main_window_item(GSimpleAction* action, GVariant*, gpointer app) {
  handle_menu_event(GTK_APPLICATION(app), g_action_get_name(G_ACTION(action)));
}

// An item of its own action: the window tracking enables it while the main window is open.
void add_main_window_action(GtkApplication* app, const MenuItem& item) {
  const std::string name(item.id);
  auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
  g_simple_action_set_enabled(action.get(), FALSE);
  g_signal_connect_object(action.get(), "activate", G_CALLBACK(on_main_window_item), app, G_CONNECT_DEFAULT);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

GObjectPtr<GMenuItem> make_item(GtkApplication* app, const MenuItem& item) {
  const std::string action = action_of(item);
  if (item.kind == ItemKind::MainWindow) add_main_window_action(app, item);
  auto entry = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(std::string(item.label).c_str(), action.c_str()));
  if (!item.accelerator.empty()) {
    const std::string accelerator(item.accelerator);
    const char* accelerators[] = {accelerator.c_str(), nullptr};
    gtk_application_set_accels_for_action(app, action.c_str(), accelerators);
  }
  // Drawn beside the label like an accelerator, but no key is taken from the page.
  if (!item.shortcut_label.empty()) {
    g_menu_item_set_attribute(entry.get(), kShortcutAttribute, "s", std::string(item.shortcut_label).c_str());
  }
  return entry;
}

// A submenu's items, in groups: GTK draws a separator line between two sections. A submenu that
// lists the windows gets that list as its last section, kept by the window tracking.
GObjectPtr<GMenu> make_submenu(GtkApplication* app, const Submenu& submenu, GObjectPtr<GMenu>& window_list) {
  auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
  auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
  for (const MenuItem& item : submenu.items) {
    if (item.starts_group && g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
      section = GObjectPtr<GMenu>::adopt(g_menu_new());
    }
    g_menu_append_item(section.get(), make_item(app, item).get());
  }
  g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
  if (submenu.lists_windows) {
    window_list = GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(window_list.get()));
  }
  return menu;
}

std::string_view label_of_item(std::string_view id) {
  for (const Submenu& submenu : menu_bar()) {
    for (const MenuItem& item : submenu.items) {
      if (item.id == id) return item.label;
    }
  }
  return {};
}

void close_every_window(GtkApplication* app) {
  while (GList* windows = gtk_application_get_windows(app)) gtk_window_destroy(GTK_WINDOW(windows->data));
}

void toggle_maximized(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// The desktop's usual items ("Arquivo", "Editar", "Exibir", "Janela", "Ajuda"). They act on the
// window the operator is working in. Returns whether `id` was one of them.
bool run_desktop_item(GtkApplication* app, std::string_view id) {
  GtkWindow* focused = gtk_application_get_active_window(app);
  if (const std::string_view command = editing_command_for(id); !command.empty()) {
    if (WebKitWebView* view = web_view_of(focused)) {
      webkit_web_view_execute_editing_command(view, std::string(command).c_str());
    }
    return true;
  }
  if (const auto zoom = zoom_change_for(id)) {
    if (focused) change_zoom(focused, *zoom);
  } else if (id == kCloseWindowId) {
    if (focused) gtk_window_close(focused);
  } else if (id == kQuitId) {
    close_every_window(app);
  } else if (id == kMinimizeId) {
    if (focused) gtk_window_minimize(focused);
  } else if (id == kMaximizeId) {
    if (focused) toggle_maximized(focused);
  } else if (id == kAboutId) {
    show_about(app, label_of_item(id));
  } else {
    return false;
  }
  return true;
}

// The start page in choosing mode; nothing when the address does not parse as a URL.
void choose_server(GtkApplication* app, WebKitWebView* view) {
  const std::string address = choose_server_address(Engine::of(app).config().start_page_url);
  const auto parsed = ParsedUri::parse(address);
  if (!parsed) return;
  webkit_web_view_load_uri(view, parsed->serialised().c_str());
}

}  // namespace

GMenuModel* build_menu(GtkApplication* app, GError**) {
  GMenu* bar = g_menu_new();
  GObjectPtr<GMenu> window_list;
  std::vector<std::string> main_window_actions;
  for (const Submenu& submenu : menu_bar()) {
    g_menu_append_submenu(bar, std::string(submenu.label).c_str(),
                          G_MENU_MODEL(make_submenu(app, submenu, window_list).get()));
    for (const MenuItem& item : submenu.items) {
      if (item.kind == ItemKind::MainWindow) main_window_actions.emplace_back(item.id);
    }
  }
  if (window_list) follow_open_windows(app, window_list.get(), std::move(main_window_actions));
  return G_MENU_MODEL(bar);
}

// The "Servidor" items act on the main window wherever they were chosen, and bring it forward: a
// secondary window is never reloaded or sent to the start page.
void handle_menu_event(GtkApplication* app, std::string_view item_id) {
  if (run_desktop_item(app, item_id)) return;
  const MenuAction action = menu_action_for(item_id);
  if (action == MenuAction::None) return;
  GtkWindow* main_window = find_window(app, kMainWindowLabel);
  WebKitWebView* view = web_view_of(main_window);
  if (!view) return;
  switch (action) {
    case MenuAction::Reload:
      webkit_web_view_evaluate_javascript(view, "location.reload()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      break;
    case MenuAction::ChooseServer:
      choose_server(app, view);
      break;
    case MenuAction::None:
      break;
  }
  gtk_window_present(main_window);
}

}  // namespace vexo
