#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vexo {

// One item of the menu bar. Its action is the application action named `id`.
struct MenuItem {
  std::string_view id{};
  std::string_view label{};
  // Accelerator bound to the action (GTK syntax), or empty. A bound key never reaches the pages,
  // not even their text fields, so only the server, window and quit items are bound.
  std::string_view accelerator{};
  // Shortcut shown beside the item without being bound: the page's own handling of these keys
  // (undo, copy, paste in its text fields) stays in force.
  std::string_view shortcut_label{};
  // The web engine's editing command ("Copy", "Paste", ...) that the item carries out in the
  // focused window's page, or empty.
  std::string_view editing_command{};
  // The item opens a new group, drawn with a separator line above it.
  bool starts_group = false;
};

struct Submenu {
  std::string_view label{};
  std::span<const MenuItem> items;
};

// The menu bar, left to right: the usual desktop menus and then "Servidor".
std::span<const Submenu> menu_bar();

// Ids of the items with behaviour of their own.
inline constexpr std::string_view kChooseServerId = "trocar-servidor";
inline constexpr std::string_view kReloadId = "recarregar";
inline constexpr std::string_view kCloseWindowId = "fechar-janela";
inline constexpr std::string_view kQuitId = "sair";
inline constexpr std::string_view kMinimizeId = "minimizar";
inline constexpr std::string_view kMaximizeId = "maximizar";
inline constexpr std::string_view kAboutId = "sobre";

// The editing command of the item `id`, or empty when it has none.
std::string_view editing_command_for(std::string_view id);

// What the main window does for a menu event, decided by the item id alone, compared byte for byte.
enum class MenuAction { None, Reload, ChooseServer };
MenuAction menu_action_for(std::string_view id);

// The address at which the start page shows the server chooser instead of reopening the last server.
std::string choose_server_address(std::string_view start_page_url);

}  // namespace vexo
