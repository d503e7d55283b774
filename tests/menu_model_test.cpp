/*
 * Checks the menu's data and its lookup functions by calling them directly, with no window or
 * client running. One group of tests walks the submenus in order and compares labels, keys and
 * kinds; another passes ids to the lookups that turn them into a server action, a zoom change or
 * an editing command. The rest covers the chooser address and the labels of the window list. The
 * tests share no state and can run in any order, but several rely on the position of a submenu,
 * which the order test fixes.
 */
#include "core/menu_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vexo::MenuAction;
using vexo::ZoomChange;

TEST(MenuDispatch, OnlyTheExactIdsAct) {
  // Ids are compared whole and byte for byte: another case, a space, a missing letter or a prefix
  // gives None. The entry of length 11 is the ten letters of "recarregar" and a NUL, which a
  // comparison of C strings would miss. Ids of other items, such as "sair", give None here too.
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
    // The quotes make a leading or trailing space visible in a failure message.
    EXPECT_EQ(vexo::menu_action_for(c.id), c.action) << '"' << c.id << '"';
  }
}

TEST(MenuDispatch, ChooserAddressIsTheStartPageInChoosingMode) {
  // The query is added to whatever start address is given, so the function is tied to neither
  // scheme.
  EXPECT_EQ(vexo::choose_server_address("vexo://localhost/index.html"),
            "vexo://localhost/index.html?escolher=1");
  EXPECT_EQ(vexo::choose_server_address("http://app.local/index.html"),
            "http://app.local/index.html?escolher=1");
}

// A submenu flattened to plain strings, so that its order, groups and labels can be compared in
// one go.
struct Shown {
  std::string submenu;
  std::vector<std::string> labels;
};

TEST(MenuBar, SubmenusAndItemsInOrder) {
  std::vector<Shown> shown;
  for (const auto& submenu : vexo::menu_bar()) {
    Shown s{std::string{submenu.label}, {}};
    for (const auto& item : submenu.items) {
      // A leading "|" marks an item that starts a group: "Recortar" comes out as "|Recortar".
      s.labels.push_back((item.starts_group ? "|" : "") + std::string{item.label});
    }
    // The open windows are known only while the client runs, so the model has just a flag, shown
    // here as a last entry.
    if (submenu.lists_windows) s.labels.emplace_back("|<janelas abertas>");
    shown.push_back(s);
  }
  // The checks below index the list up to 5, so a wrong size has to stop the test here.
  ASSERT_EQ(shown.size(), 6U);
  EXPECT_EQ(shown[0].submenu, "Arquivo");
  EXPECT_EQ(shown[0].labels, (std::vector<std::string>{"Fechar janela", "Sair"}));
  EXPECT_EQ(shown[1].submenu, "Editar");
  EXPECT_EQ(shown[1].labels, (std::vector<std::string>{"Desfazer", "Refazer", "|Recortar", "Copiar",
                                                       "Colar", "Selecionar tudo"}));
  EXPECT_EQ(shown[2].submenu, "Exibir");
  EXPECT_EQ(shown[2].labels,
            (std::vector<std::string>{"Ampliar", "Reduzir", "Tamanho normal", "|Tela cheia"}));
  EXPECT_EQ(shown[3].submenu, "Janela");
  EXPECT_EQ(shown[3].labels,
            (std::vector<std::string>{"Minimizar", "Maximizar", "Fechar janela", "|<janelas abertas>"}));
  EXPECT_EQ(shown[4].submenu, "Ajuda");
  EXPECT_EQ(shown[4].labels, (std::vector<std::string>{"Sobre o Vexo Ingest"}));
  EXPECT_EQ(shown[5].submenu, "Servidor");
  EXPECT_EQ(shown[5].labels,
            (std::vector<std::string>{"Trocar de servidor\xE2\x80\xA6", "Recarregar a tela"}));
}

TEST(MenuBar, ServerItemsAreBoundToTheirKeys) {
  // "Servidor" is the last submenu. Its items are copied, so they stay valid after the menu itself
  // is gone.
  const auto server = vexo::menu_bar().back().items;
  ASSERT_EQ(server.size(), 2U);
  EXPECT_EQ(server[0].id, "trocar-servidor");
  // The length is in bytes: 18 for "Trocar de servidor" and 3 for the single ellipsis character,
  // where three full stops would look much the same.
  EXPECT_EQ(server[0].label.size(), 21U);
  EXPECT_EQ(server[0].accelerator, "<Control><Shift>l");
  EXPECT_EQ(server[1].id, "recarregar");
  EXPECT_EQ(server[1].accelerator, "<Control>r");
  // Each has an action of its own, so that it can be disabled while there is no main window.
  for (const auto& item : server) EXPECT_EQ(item.kind, vexo::ItemKind::MainWindow) << item.id;
}

// The zoom keys reach the page first, like the editing keys: shown, not bound; the menu shows the
// first key of each change. Full screen is the window's own F11, an on/off item.
TEST(MenuBar, ViewItems) {
  // Index 2 is "Exibir", as the order test establishes.
  const auto view = vexo::menu_bar()[2].items;
  ASSERT_EQ(view.size(), 4U);
  const std::pair<std::string_view, ZoomChange> zooms[] = {
      {"ampliar", ZoomChange::In}, {"reduzir", ZoomChange::Out}, {"tamanho-normal", ZoomChange::Normal}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view[i].id, zooms[i].first);
    EXPECT_EQ(vexo::zoom_change_for(view[i].id), zooms[i].second);
    EXPECT_TRUE(view[i].accelerator.empty()) << view[i].id;
    EXPECT_EQ(view[i].kind, vexo::ItemKind::Event) << view[i].id;
    std::string_view first_key;
    for (const auto& key : vexo::zoom_keys()) {
      // Several keys can cause the same change. Only the first in the list is kept, as `first_key`
      // is no longer empty when a later one comes up.
      if (key.change == zooms[i].second && first_key.empty()) first_key = key.trigger;
    }
    EXPECT_EQ(view[i].shortcut_label, first_key) << view[i].id;
  }
  EXPECT_EQ(view[3].id, "tela-cheia");
  EXPECT_EQ(view[3].accelerator, "F11");
  EXPECT_EQ(view[3].kind, vexo::ItemKind::WindowState);
  // Full screen sits in the same submenu but is no zoom change. Other ids, another case, a
  // trailing space and an empty id give no value either.
  for (const char* other : {"tela-cheia", "recarregar", "Ampliar", "ampliar ", ""}) {
    EXPECT_EQ(vexo::zoom_change_for(other), std::nullopt) << other;
  }
}

TEST(WindowList, TitlesAsTheMenuListsThem) {
  // The main window gets a prefix, even with an empty title. Titles are cut after 60 characters,
  // not bytes: 59 letters and two "ç" make 61 characters, so the first "ç" stays, whole, and an
  // ellipsis replaces the second. An underscore is kept as it is. The literals are split before
  // "es" because the "e" would otherwise be read as part of the hex escape.
  const struct {
    bool main;
    std::string title;
    std::string label;
  } cases[] = {
      {true, "Ingest \xE2\x80\x94 Grava\xC3\xA7\xC3\xB5" "es", "Janela principal \xE2\x80\x94 Ingest \xE2\x80\x94 Grava\xC3\xA7\xC3\xB5" "es"},
      {false, "Alvo painel", "Alvo painel"},
      {true, "", "Janela principal \xE2\x80\x94 "},
      {false, std::string(60, 'a'), std::string(60, 'a')},
      {false, std::string(61, 'a'), std::string(60, 'a') + "\xE2\x80\xA6"},
      // Cut between characters, never inside one.
      {false, std::string(59, 'a') + "\xC3\xA7\xC3\xA7", std::string(59, 'a') + "\xC3\xA7\xE2\x80\xA6"},
      {false, "a_b", "a_b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vexo::window_list_label(c.main, c.title), c.label) << c.title;
  }
}

// A bound key is taken from the page before it sees it, so undo, copy, paste and the like in a
// page's text field would stop working if an editing item were bound.
TEST(MenuBar, EditingKeysStayWithThePage) {
  for (const auto& submenu : vexo::menu_bar()) {
    for (const auto& item : submenu.items) {
      if (!item.editing_command.empty()) {
        EXPECT_TRUE(item.accelerator.empty()) << item.id;
        EXPECT_FALSE(item.shortcut_label.empty()) << item.id;
        // The lookup by id must agree with the item's own field, as a chosen item is known only by
        // its id.
        EXPECT_EQ(vexo::editing_command_for(item.id), item.editing_command) << item.id;
      }
      // An item has a bound key or a key that is merely shown, or neither, but not both.
      EXPECT_TRUE(item.accelerator.empty() || item.shortcut_label.empty()) << item.id;
    }
  }
  EXPECT_EQ(vexo::editing_command_for("colar"), "Paste");
  // An id that is no editing item gives an empty command, which callers can tell from a real one.
  EXPECT_EQ(vexo::editing_command_for("recarregar"), "");
}

// Items are application actions named by their ids: one id, one action, one accelerator.
TEST(MenuBar, IdsAreActionNamesWithOneAcceleratorEach) {
  // The two maps check both directions: an id must not have two accelerators, and a key must not
  // belong to two ids.
  std::map<std::string_view, std::string_view> accelerator_of;
  std::map<std::string_view, std::string_view> id_of_key;
  for (const auto& submenu : vexo::menu_bar()) {
    for (const auto& item : submenu.items) {
      ASSERT_FALSE(item.id.empty());
      for (const char c : item.id) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << item.id;
      }
      // emplace leaves an existing entry alone and returns it, so an id listed in a second submenu
      // is compared with its first appearance. Repeating an id is allowed while the accelerator is
      // the same.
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
