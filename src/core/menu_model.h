#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/zoom.h"

namespace vexo {

// How choosing an item reaches the program.
enum class ItemKind {
  Event,        // the menu event handler gets the item's id
  MainWindow,   // the same, through an application action of its own, named by the id, which is
                // enabled only while the main window is open
  WindowState,  // an action of each window's own, named by the id, with an on/off state that the
                // menu draws as a check mark
};

// One item of the menu bar.
struct MenuItem {
  std::string_view id{};
  std::string_view label{};
  // Accelerator bound to the action (GTK syntax), or empty. A bound key never reaches the pages,
  // not even their text fields, so only the server, window, quit and full-screen items are bound.
  std::string_view accelerator{};
  // Shortcut shown beside the item without being bound: the page's own handling of these keys
  // (undo, copy, paste in its text fields) stays in force. The zoom keys are taken only once the
  // page has left them alone (core/zoom.h).
  std::string_view shortcut_label{};
  // The web engine's editing command ("Copy", "Paste", ...) that the item carries out in the
  // focused window's page, or empty.
  std::string_view editing_command{};
  // The item opens a new group, drawn with a separator line above it.
  bool starts_group = false;
  ItemKind kind = ItemKind::Event;
};

struct Submenu {
  std::string_view label{};
  std::span<const MenuItem> items;
  // After its items, a group that lists the open windows (window_list_label).
  bool lists_windows = false;
};

// The menu bar, left to right: the usual desktop menus, "Exibir" after "Editar", then "Servidor".
std::span<const Submenu> menu_bar();

// Ids of the items with behaviour of their own.
inline constexpr std::string_view kChooseServerId = "trocar-servidor";
inline constexpr std::string_view kReloadId = "recarregar";
inline constexpr std::string_view kCloseWindowId = "fechar-janela";
inline constexpr std::string_view kQuitId = "sair";
inline constexpr std::string_view kMinimizeId = "minimizar";
inline constexpr std::string_view kMaximizeId = "maximizar";
inline constexpr std::string_view kAboutId = "sobre";
inline constexpr std::string_view kZoomInId = "ampliar";
inline constexpr std::string_view kZoomOutId = "reduzir";
inline constexpr std::string_view kZoomNormalId = "tamanho-normal";
inline constexpr std::string_view kFullScreenId = "tela-cheia";

// The editing command of the item `id`, or empty when it has none.
std::string_view editing_command_for(std::string_view id);

// The zoom change of the item `id`, or nothing when it has none.
std::optional<ZoomChange> zoom_change_for(std::string_view id);

// What the main window does for a menu event, decided by the item id alone, compared byte for byte.
enum class MenuAction { None, Reload, ChooseServer };
MenuAction menu_action_for(std::string_view id);

// An open window as the "Janela" menu lists it: its title, the main window's as
// "Janela principal — <title>". A title longer than 60 characters is cut there, with "…".
std::string window_list_label(bool main_window, std::string_view title);

// The address at which the start page shows the server chooser instead of reopening the last server.
std::string choose_server_address(std::string_view start_page_url);

}  // namespace vexo
