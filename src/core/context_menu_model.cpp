/*
 * Reduces the menu an engine proposes to the client's own actions and gives each action its fixed
 * Portuguese label. Both functions depend only on their arguments; an empty optional in the
 * resulting list stands for a separator.
 */
#include "core/context_menu_model.h"

#include <algorithm>

namespace vexo {

std::string_view context_action_label(ContextAction action) {
  switch (action) {
    case ContextAction::GoBack: return "Voltar";
    case ContextAction::GoForward: return "Avançar";
    case ContextAction::Stop: return "Parar";
    case ContextAction::Reload: return "Recarregar";
    case ContextAction::Cut: return "Recortar";
    case ContextAction::Copy: return "Copiar";
    case ContextAction::Paste: return "Colar";
    case ContextAction::SelectAll: return "Selecionar tudo";
    case ContextAction::OpenLinkInNewWindow: return "Abrir link em nova janela";
    case ContextAction::CopyLinkAddress: return "Copiar endereço do link";
    case ContextAction::DownloadLink: return "Baixar arquivo do link";
    case ContextAction::CopyImage: return "Copiar imagem";
    case ContextAction::SaveImage: return "Salvar imagem";
  }
  // Reached only by a value outside the enumerators; leaving out `default` lets the compiler warn
  // about a new action without a label.
  return {};
}

std::vector<std::optional<ContextAction>> trimmed_context_menu(std::span<const ProposedItem> proposed) {
  std::vector<std::optional<ContextAction>> shown;
  bool separator_pending = false;
  for (const ProposedItem& item : proposed) {
    if (item.kind == ProposedItem::Kind::Separator) {
      // A separator is only remembered here and written once another action follows, so none
      // leads, trails or doubles: Separator, GoBack, Separator, Other, Separator, Reload,
      // Separator becomes GoBack, separator, Reload.
      separator_pending = !shown.empty();
      continue;
    }
    if (item.kind != ProposedItem::Kind::Action) continue;
    if (std::find(shown.begin(), shown.end(), std::optional(item.action)) != shown.end()) continue;
    if (separator_pending) shown.emplace_back(std::nullopt);
    separator_pending = false;
    shown.emplace_back(item.action);
  }
  return shown;
}

}  // namespace vexo
