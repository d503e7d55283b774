// What a page's context menu keeps of the engine's proposal, and its texts.
#include "core/context_menu_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexo::ContextAction;
using vexo::ProposedItem;

ProposedItem action(ContextAction a) { return {.kind = ProposedItem::Kind::Action, .action = a}; }
const ProposedItem kSeparator{.kind = ProposedItem::Kind::Separator};
const ProposedItem kOther{.kind = ProposedItem::Kind::Other};

// The menu as the operator reads it, separators as "|".
std::vector<std::string> shown(const std::vector<ProposedItem>& proposed) {
  std::vector<std::string> texts;
  for (const auto& entry : vexo::trimmed_context_menu(proposed)) {
    texts.emplace_back(entry ? vexo::context_action_label(*entry) : "|");
  }
  return texts;
}

TEST(ContextMenu, KeepsTheOperatorsActionsWithTheirTexts) {
  const struct {
    std::vector<ProposedItem> proposed;
    std::vector<std::string> shown;
  } cases[] = {
      // A text field as the engine proposes it: cut, copy, paste, delete | select all, emoji | unicode.
      {{action(ContextAction::Cut), action(ContextAction::Copy), action(ContextAction::Paste), kOther, kSeparator,
        action(ContextAction::SelectAll), kOther, kSeparator, kOther},
       {"Recortar", "Copiar", "Colar", "|", "Selecionar tudo"}},
      // A link: open, open in a new window, download, copy its address.
      {{kOther, action(ContextAction::OpenLinkInNewWindow), action(ContextAction::DownloadLink),
        action(ContextAction::CopyLinkAddress)},
       {"Abrir link em nova janela", "Baixar arquivo do link", "Copiar endereço do link"}},
      // A page: back, forward, reload | the inspector.
      {{action(ContextAction::GoBack), action(ContextAction::GoForward), action(ContextAction::Reload), kSeparator,
        kOther},
       {"Voltar", "Avançar", "Recarregar"}},
      {{action(ContextAction::Stop)}, {"Parar"}},
      {{kOther, action(ContextAction::CopyImage), kOther, action(ContextAction::SaveImage)},
       {"Copiar imagem", "Salvar imagem"}},
      // Separators only between two kept items, never two in a row, first or last.
      {{kSeparator, kSeparator, action(ContextAction::Copy), kSeparator, kOther, kSeparator,
        action(ContextAction::SelectAll), kSeparator},
       {"Copiar", "|", "Selecionar tudo"}},
      {{action(ContextAction::Copy), kOther, kSeparator, kOther}, {"Copiar"}},
      // Each action once.
      {{action(ContextAction::Copy), kSeparator, action(ContextAction::Copy)}, {"Copiar"}},
      // Nothing kept (a video's media controls): no menu at all.
      {{kOther, kSeparator, kOther}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.proposed), c.shown) << testing::PrintToString(c.shown);
  }
}

}  // namespace
