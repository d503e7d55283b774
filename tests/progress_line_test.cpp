// The progress line: under the menu bar of every window while a page takes long to come, gone
// when it has come.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test {
namespace {

template <typename Test>
GtkWidget* find_widget(GtkWidget* root, Test test) {
  if (test(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = find_widget(child, test)) return found;
  }
  return nullptr;
}

GtkWidget* progress_line_of(GtkWindow* window) {
  return find_widget(GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_PROGRESS_BAR(w); });
}

GtkWidget* menu_bar_of(GtkWindow* window) {
  return find_widget(GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_POPOVER_MENU_BAR(w); });
}

float top_in_window(GtkWidget* widget) {
  graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t in_window;
  EXPECT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(gtk_widget_get_root(widget)), &origin, &in_window));
  return in_window.y;
}

// "/lenta" sends its head and half its page, and the rest only once the test lets it go.
class SlowPage : public testing::Test {
 protected:
  void SetUp() override {
    server.route_raw("/lenta", [this](int fd, const HttpRequest&) {
      const std::string page = "<!DOCTYPE html><title>Lenta</title><p>" + std::string(2000, 'x') + "</p>";
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n";
      if (!send_all(fd, head + page.substr(0, 1000))) return;
      while (!released && !server.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      send_all(fd, page.substr(1000));
    });
    server.route("/janela", [](const HttpRequest&) { return HttpResponse{.body = "<title>Janela</title>"}; });
  }

  void expect_line_while_slow(const char* label) {
    GtkWindow* window = client.window(label);
    GtkWidget* line = progress_line_of(window);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(line));
    released = false;
    webkit_web_view_load_uri(client.view(label), (server.base() + "/lenta").c_str());
    // Shown and laid out over the whole width of the page.
    EXPECT_TRUE(client.wait_until([&] {
      return gtk_widget_get_mapped(line) && gtk_widget_get_width(line) == gtk_widget_get_width(GTK_WIDGET(client.view(label)));
    }));
    // Across the top of the page, right under the menu bar.
    GtkWidget* menu_bar = menu_bar_of(window);
    ASSERT_NE(menu_bar, nullptr);
    EXPECT_EQ(top_in_window(line), top_in_window(GTK_WIDGET(client.view(label))));
    EXPECT_EQ(top_in_window(line), top_in_window(menu_bar) + static_cast<float>(gtk_widget_get_height(menu_bar)));
    EXPECT_LE(gtk_widget_get_height(line), 4);
    EXPECT_TRUE(webkit_web_view_is_loading(client.view(label)));

    released = true;
    EXPECT_TRUE(client.wait_for_page(label, server.base() + "/lenta"));
    EXPECT_TRUE(client.wait_until([&] { return !gtk_widget_get_visible(line); }));
  }

  std::atomic<bool> released{false};
  HttpServer server;
  Client client;
};

TEST_F(SlowPage, EveryWindowShowsTheLineWhileThePageComes) {
  expect_line_while_slow("principal");
  client.js("principal", "window.open('/janela')");
  ASSERT_TRUE(client.wait_for_page("jjanela", server.base() + "/janela"));
  expect_line_while_slow("jjanela");
}

}  // namespace
}  // namespace vexo::test
