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
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) out[N - 1 + i] = b[i];
  return out;
}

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

constexpr std::array kWindowItems{
    MenuItem{.id = kMinimizeId, .label = "Minimizar", .accelerator = "<Control>m"},
    MenuItem{.id = kMaximizeId, .label = "Maximizar"},
    MenuItem{.id = kCloseWindowId, .label = "Fechar janela", .accelerator = "<Control>w"},
};

constexpr std::array kHelpItems{
    MenuItem{.id = kAboutId, .label = std::string_view{kAboutLabel.data(), kAboutLabel.size() - 1}},
};

constexpr std::array kServerItems{
    MenuItem{.id = kChooseServerId, .label = "Trocar de servidor\u2026",
             .accelerator = "<Control><Shift>l"},
    MenuItem{.id = kReloadId, .label = "Recarregar a tela", .accelerator = "<Control>r"},
};

constexpr std::array kMenuBar{
    Submenu{"Arquivo", kFileItems}, Submenu{"Editar", kEditItems}, Submenu{"Janela", kWindowItems},
    Submenu{"Ajuda", kHelpItems},   Submenu{"Servidor", kServerItems},
};

}  // namespace

std::span<const Submenu> menu_bar() { return kMenuBar; }

std::string_view editing_command_for(std::string_view id) {
  for (const auto& item : kEditItems) {
    if (item.id == id) return item.editing_command;
  }
  return {};
}

MenuAction menu_action_for(std::string_view id) {
  if (id == kReloadId) return MenuAction::Reload;
  if (id == kChooseServerId) return MenuAction::ChooseServer;
  return MenuAction::None;
}

std::string choose_server_address(std::string_view start_page_url) {
  std::string address{start_page_url};
  address += "?escolher=1";
  return address;
}

}  // namespace vexo
