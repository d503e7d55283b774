// GTK's and the engine's own texts read in Brazilian Portuguese under locales that are not: a page's
// alert, its context menus and the file chooser, in a client started with LANG=C or LANG=C.UTF-8 and
// nothing else set, as many studio computers are.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "core/message_language.h"
#include "gtk/gobject.h"
#include "support/desktop/client.h"
#include "support/desktop/operator.h"
#include "support/desktop/widget_tree.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

constexpr char kPage[] =
    "<!doctype html><title>Textos</title>"
    "<style>body{font:18px sans-serif} a,input,p{display:block;margin:12px}</style>"
    "<a id='link' href='/alvo'>um link</a>"
    "<input id='campo' value='texto'>"
    "<input id='arquivo' type='file'>"
    "<p id='texto'>um texto da página</p>";

// The user's locale as the machine gives it: only LANG.
void only_lang(const char* lang) {
  for (const std::string_view category : kLocaleCategories) unsetenv(std::string(category).c_str());
  unsetenv("LC_ALL");
  unsetenv("LANGUAGE");
  setenv("LANG", lang, 1);
}

class Language : public testing::TestWithParam<const char*> {
 protected:
  Language() {
    server.route("/textos", [](const HttpRequest&) { return HttpResponse{.body = kPage}; });
    server.route("/alvo", [](const HttpRequest&) { return HttpResponse{.body = "<title>Alvo</title>alvo"}; });
  }

  // Runs `body` in a client started, in a fresh process, under the locale of the test's parameter.
  void in_client(const std::function<void(Client&)>& body) {
    EXPECT_EQ(run_in_child([&] {
                only_lang(GetParam());
                Client client;
                ASSERT_TRUE(client.load("principal", server.base() + "/textos"));
                body(client);
              }),
              0);
  }

  HttpServer server;
};

// The texts of the context menu that the right click opened over the page.
std::vector<std::string> context_menu_texts(Client& client) {
  GtkWidget* view = GTK_WIDGET(client.view("principal"));
  std::vector<std::string> texts;
  client.wait_until([&] {
    texts = texts_on_screen(shown_widget_of_type(view, GTK_TYPE_POPOVER_MENU));
    return !texts.empty();
  });
  return texts;
}

void close_context_menu(Client& client, Operator& op) {
  op.press("Escape");
  EXPECT_TRUE(client.wait_until(
      [&] { return !shown_widget_of_type(GTK_WIDGET(client.view("principal")), GTK_TYPE_POPOVER_MENU); }));
}

TEST_P(Language, NumbersAndDatesKeepTheUsersLocale) {
  in_client([&](Client&) {
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C.UTF-8");
    for (const int category : {LC_NUMERIC, LC_TIME, LC_MONETARY, LC_COLLATE, LC_CTYPE}) {
      EXPECT_STREQ(std::setlocale(category, nullptr), GetParam()) << category;
    }
  });
}

// The client's own dialog for a page's alert, titled with the product: Portuguese whatever the locale.
TEST_P(Language, AnAlertReadsInPortuguese) {
  in_client([&](Client& client) {
    client.js("principal", "setTimeout(() => alert('Gravação encerrada'), 300)");
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(client.wait_until([&] {
      dialog = nullptr;
      GListModel* toplevels = gtk_window_get_toplevels();
      for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        g_object_unref(window);  // the list keeps its own reference
        if (gtk_window_get_transient_for(window) == client.window("principal") &&
            gtk_widget_get_visible(GTK_WIDGET(window))) {
          dialog = window;
        }
      }
      return dialog != nullptr;
    }));
    const auto held = GObjectPtr<GtkWindow>::share(dialog);  // still there to look at once closed
    EXPECT_STREQ(gtk_window_get_title(dialog), "Vexo Ingest");
    const auto texts = texts_on_screen(GTK_WIDGET(dialog));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Gravação encerrada"), texts.end()) << testing::PrintToString(texts);
    GtkWidget* button = shown_widget_of_type(GTK_WIDGET(dialog), GTK_TYPE_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(texts_on_screen(button), std::vector<std::string>{"OK"});
    click_widget(button);
    EXPECT_TRUE(client.wait_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(dialog)); }));
  });
}

TEST_P(Language, ContextMenusOfferOnlyTheOperatorsItemsInPortuguese) {
  in_client([&](Client& client) {
    Operator op(client);
    op.open_context_menu("#campo");
    EXPECT_EQ(context_menu_texts(client), (std::vector<std::string>{"Recortar", "Copiar", "Colar", "Selecionar tudo"}));
    close_context_menu(client, op);

    op.open_context_menu("#texto");
    EXPECT_EQ(context_menu_texts(client), (std::vector<std::string>{"Voltar", "Avançar", "Parar", "Recarregar"}));
    close_context_menu(client, op);

    op.open_context_menu("#link");
    EXPECT_EQ(context_menu_texts(client), (std::vector<std::string>{"Abrir link em nova janela",
                                                                    "Baixar arquivo do link",
                                                                    "Copiar endereço do link"}));
    // The client's own items are the engine's actions: this one opens the link in a secondary window.
    GtkWidget* open = menu_item_on_screen(GTK_WIDGET(client.view("principal")), "Abrir link em nova janela");
    ASSERT_NE(open, nullptr);
    click_widget(open);
    EXPECT_TRUE(client.wait_for_page("jalvo", server.base() + "/alvo")) << testing::PrintToString(client.labels());
  });
}

TEST_P(Language, TheFileChooserIsTitledInPortuguese) {
  in_client([&](Client& client) {
    Operator(client).click("#arquivo");
    GtkWindow* chooser = nullptr;
    ASSERT_TRUE(client.wait_until([&] { return (chooser = shown_toplevel_of_type(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(chooser), "Selecionar arquivo");
    const auto texts = texts_on_screen(GTK_WIDGET(chooser));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Cancelar"), texts.end()) << testing::PrintToString(texts);
    gtk_window_close(chooser);
  });
}

INSTANTIATE_TEST_SUITE_P(Locales, Language, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param) == "C" ? "LangC" : "LangCUtf8";
                         });

}  // namespace
}  // namespace vexo::test
