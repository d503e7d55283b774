/*
 * Keeps the whole menu bar as constant tables and answers, from an item's id alone, what choosing
 * it means. menu_bar() hands out spans over these tables, which live as long as the program. An id
 * can be put to editing_command_for, zoom_change_for and menu_action_for, each giving an empty,
 * absent or None result for an id it does not handle. The other functions build the window list's
 * labels and the address of the server chooser.
 */
#include "core/menu_model.h"

#include <array>
#include <cstddef>

#include "build_info.h"

namespace vexo {
namespace {

// "Sobre o " followed by the product name, joined at compile time so the table stays constant.
template <std::size_t N, std::size_t M>
constexpr std::array<char, N + M - 1> join(const char (&a)[N], const char (&b)[M]) {
  std::array<char, N + M - 1> out{};
  // Stops before a's closing NUL; b is then copied over that place with its own NUL. "Sobre o " (N
  // = 9) and "abc" (M = 4) give 12 bytes: 8 + 3 + 1.
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) out[N - 1 + i] = b[i];
  return out;
}

// The help item's label is a view into this array, so it must keep static storage and be defined
// before kHelpItems.
constexpr auto kAboutLabel = join("Sobre o ", build::kProductName);

constexpr std::array kFileItems{
    MenuItem{.id = kCloseWindowId, .label = "Fechar janela", .accelerator = "<Control>w"},
    MenuItem{.id = kQuitId, .label = "Sair", .accelerator = "<Control>q"},
};

// Editing keys belong to the page (its text fields handle them as in a browser): shown, not bound.
// WebKit's editing command names are those of WEBKIT_EDITING_COMMAND_*.
constexpr std::array kEditItems{
    MenuItem{.id = "desfazer", .label = "Desfazer", .shortcut_label = "<Control>z",
             .editing_command = "Undo"},
    MenuItem{.id = "refazer", .label = "Refazer", .shortcut_label = "<Control><Shift>z",
             .editing_command = "Redo"},
    MenuItem{.id = "recortar", .label = "Recortar", .shortcut_label = "<Control>x",
             .editing_command = "Cut", .starts_group = true},
    MenuItem{.id = "copiar", .label = "Copiar", .shortcut_label = "<Control>c",
             .editing_command = "Copy"},
    MenuItem{.id = "colar", .label = "Colar", .shortcut_label = "<Control>v",
             .editing_command = "Paste"},
    MenuItem{.id = "selecionar-tudo", .label = "Selecionar tudo", .shortcut_label = "<Control>a",
             .editing_command = "SelectAll"},
};

// The zoom keys belong to the page first, as in a browser: shown here, taken only when the page
// leaves them alone (zoom_keys). F11 is the window's, as in a browser.
constexpr std::array kViewItems{
    MenuItem{.id = kZoomInId, .label = "Ampliar", .shortcut_label = "<Control>plus"},
    MenuItem{.id = kZoomOutId, .label = "Reduzir", .shortcut_label = "<Control>minus"},
    MenuItem{.id = kZoomNormalId, .label = "Tamanho normal", .shortcut_label = "<Control>0"},
    MenuItem{.id = kFullScreenId, .label = "Tela cheia", .accelerator = "F11", .starts_group = true,
             .kind = ItemKind::WindowState},
};

constexpr std::array kWindowItems{
    MenuItem{.id = kMinimizeId, .label = "Minimizar", .accelerator = "<Control>m"},
    MenuItem{.id = kMaximizeId, .label = "Maximizar"},
    MenuItem{.id = kCloseWindowId, .label = "Fechar janela", .accelerator = "<Control>w"},
};

// The array's last byte is the NUL, which the view must leave out: hence size() - 1.
constexpr std::array kHelpItems{
    MenuItem{.id = kAboutId, .label = std::string_view{kAboutLabel.data(), kAboutLabel.size() - 1}},
};

constexpr std::array kServerItems{
    MenuItem{.id = kChooseServerId, .label = "Trocar de servidor\u2026",
             .accelerator = "<Control><Shift>l", .kind = ItemKind::MainWindow},
    MenuItem{.id = kReloadId, .label = "Recarregar a tela", .accelerator = "<Control>r", .kind = ItemKind::MainWindow},
};

// Each Submenu only points at its item table. The extra true makes "Janela" the one that lists the
// open windows after its items.
constexpr std::array kMenuBar{
    Submenu{"Arquivo", kFileItems},
    Submenu{"Editar", kEditItems},
    Submenu{"Exibir", kViewItems},
    Submenu{"Janela", kWindowItems, true},
    Submenu{"Ajuda", kHelpItems},
    Submenu{"Servidor", kServerItems},
};

constexpr std::string_view kMainWindowPrefix = "Janela principal \u2014 ";
constexpr std::size_t kMaxListedTitle = 60;  // characters

}  // namespace

std::span<const Submenu> menu_bar() { return kMenuBar; }

std::string_view editing_command_for(std::string_view id) {
  // Only the editing table is searched; the view returned points at a string literal, so it stays
  // valid after the call.
  for (const auto& item : kEditItems) {
    if (item.id == id) return item.editing_command;
  }
  return {};
}

std::optional<ZoomChange> zoom_change_for(std::string_view id) {
  if (id == kZoomInId) return ZoomChange::In;
  if (id == kZoomOutId) return ZoomChange::Out;
  if (id == kZoomNormalId) return ZoomChange::Normal;
  return std::nullopt;
}

// The prefix is added before counting starts, so the limit applies to the title alone.
std::string window_list_label(bool main_window, std::string_view title) {
  std::string label(main_window ? kMainWindowPrefix : std::string_view{});
  std::size_t characters = 0;
  for (std::size_t at = 0; at < title.size(); ++at) {
    // In UTF-8 a byte of the form 10xxxxxx continues a character and any other starts one. "ç" is
    // C3 A7: C3 counts, A7 does not.
    const bool starts_character = (static_cast<unsigned char>(title[at]) & 0xC0) != 0x80;
    // The cut falls on the first byte of the 61st character, so no character is split, and a title
    // of exactly 60 comes back whole, without the ellipsis.
    if (starts_character && ++characters > kMaxListedTitle) return label + "\u2026";
    label += title[at];
  }
  return label;
}

MenuAction menu_action_for(std::string_view id) {
  if (id == kReloadId) return MenuAction::Reload;
  if (id == kChooseServerId) return MenuAction::ChooseServer;
  return MenuAction::None;
}

std::string choose_server_address(std::string_view start_page_url) {
  std::string address{start_page_url};
  // Joined as plain text, so start_page_url must not already carry a query or a fragment.
  address += "?escolher=1";
  return address;
}

}  // namespace vexo
