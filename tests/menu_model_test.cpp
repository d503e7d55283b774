#include "core/menu_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vexo::MenuAction;

TEST(MenuDispatch, OnlyTheExactIdsAct) {
  const struct {
    std::string_view id;
    MenuAction action;
  } cases[] = {
      {"recarregar", MenuAction::Reload},
      {"trocar-servidor", MenuAction::ChooseServer},
      {"Recarregar", MenuAction::None},
      {"RECARREGAR", MenuAction::None},
      {"Trocar-Servidor", MenuAction::None},
      {"recarrega", MenuAction::None},
      {"recarregar ", MenuAction::None},
      {" recarregar", MenuAction::None},
      {"trocar-servidor\n", MenuAction::None},
      {"trocar-servido", MenuAction::None},
      {"trocar_servidor", MenuAction::None},
      {std::string_view{"recarregar\0", 11}, MenuAction::None},
      {"", MenuAction::None},
      {"sair", MenuAction::None},
      {"fechar-janela", MenuAction::None},
      {"app.recarregar", MenuAction::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vexo::menu_action_for(c.id), c.action) << '"' << c.id << '"';
  }
}

TEST(MenuDispatch, ChooserAddressIsTheStartPageInChoosingMode) {
  EXPECT_EQ(vexo::choose_server_address("vexo://localhost/index.html"),
            "vexo://localhost/index.html?escolher=1");
  EXPECT_EQ(vexo::choose_server_address("http://app.local/index.html"),
            "http://app.local/index.html?escolher=1");
}

struct Shown {
  std::string submenu;
  std::vector<std::string> labels;
};

TEST(MenuBar, SubmenusAndItemsInOrder) {
  std::vector<Shown> shown;
  for (const auto& submenu : vexo::menu_bar()) {
    Shown s{std::string{submenu.label}, {}};
    for (const auto& item : submenu.items) {
      s.labels.push_back((item.starts_group ? "|" : "") + std::string{item.label});
    }
    shown.push_back(s);
  }
  ASSERT_EQ(shown.size(), 5U);
  EXPECT_EQ(shown[0].submenu, "Arquivo");
  EXPECT_EQ(shown[0].labels, (std::vector<std::string>{"Fechar janela", "Sair"}));
  EXPECT_EQ(shown[1].submenu, "Editar");
  EXPECT_EQ(shown[1].labels, (std::vector<std::string>{"Desfazer", "Refazer", "|Recortar", "Copiar",
                                                       "Colar", "Selecionar tudo"}));
  EXPECT_EQ(shown[2].submenu, "Janela");
  EXPECT_EQ(shown[2].labels, (std::vector<std::string>{"Minimizar", "Maximizar", "Fechar janela"}));
  EXPECT_EQ(shown[3].submenu, "Ajuda");
  EXPECT_EQ(shown[3].labels, (std::vector<std::string>{"Sobre o Vexo Ingest"}));
  EXPECT_EQ(shown[4].submenu, "Servidor");
  EXPECT_EQ(shown[4].labels,
            (std::vector<std::string>{"Trocar de servidor\xE2\x80\xA6", "Recarregar a tela"}));
}

TEST(MenuBar, ServerItemsAreBoundToTheirKeys) {
  const auto server = vexo::menu_bar().back().items;
  ASSERT_EQ(server.size(), 2U);
  EXPECT_EQ(server[0].id, "trocar-servidor");
  EXPECT_EQ(server[0].label.size(), 21U);
  EXPECT_EQ(server[0].accelerator, "<Control><Shift>l");
  EXPECT_EQ(server[1].id, "recarregar");
  EXPECT_EQ(server[1].accelerator, "<Control>r");
}

// A bound key is taken from the page before it sees it, so undo, copy, paste and the like in a
// page's text field would stop working if an editing item were bound.
TEST(MenuBar, EditingKeysStayWithThePage) {
  for (const auto& submenu : vexo::menu_bar()) {
    for (const auto& item : submenu.items) {
      if (!item.editing_command.empty()) {
        EXPECT_TRUE(item.accelerator.empty()) << item.id;
        EXPECT_FALSE(item.shortcut_label.empty()) << item.id;
        EXPECT_EQ(vexo::editing_command_for(item.id), item.editing_command) << item.id;
      }
      EXPECT_TRUE(item.accelerator.empty() || item.shortcut_label.empty()) << item.id;
    }
  }
  EXPECT_EQ(vexo::editing_command_for("colar"), "Paste");
  EXPECT_EQ(vexo::editing_command_for("recarregar"), "");
}

// Items are application actions named by their ids: one id, one action, one accelerator.
TEST(MenuBar, IdsAreActionNamesWithOneAcceleratorEach) {
  std::map<std::string_view, std::string_view> accelerator_of;
  std::map<std::string_view, std::string_view> id_of_key;
  for (const auto& submenu : vexo::menu_bar()) {
    for (const auto& item : submenu.items) {
      ASSERT_FALSE(item.id.empty());
      for (const char c : item.id) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << item.id;
      }
      const auto [known, fresh] = accelerator_of.emplace(item.id, item.accelerator);
      EXPECT_TRUE(fresh || known->second == item.accelerator) << item.id;
      if (!item.accelerator.empty()) {
        const auto [owner, first] = id_of_key.emplace(item.accelerator, item.id);
        EXPECT_TRUE(first || owner->second == item.id) << item.accelerator;
      }
    }
  }
}

}  // namespace
