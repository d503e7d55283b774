// Pictures of the start page for people to review: the chooser with two saved servers and a message,
// and the connecting screen. Written under the build folder; the test only checks that they exist
// and show something.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "gtk/gobject.h"
#include "start_page_support.h"

namespace vexo::test::start_page {
namespace {

const std::filesystem::path kShotFolder = std::filesystem::path(VEXO_TEST_BUILD_DIR) / "start-page-shots";

// Saves what the main window's web view shows as a PNG.
bool save_snapshot(Client& client, const std::filesystem::path& file) {
  // Lives behind a shared_ptr because the snapshot callback can still fire after the wait below
  // has given up and this function has returned.
  struct Outcome {
    bool done = false;
    GObjectPtr<GdkTexture> texture;
  };
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_get_snapshot(
      client.view(kWindow), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        // Takes over the heap-allocated shared_ptr passed as user data, so the callback's
        // reference to the outcome is dropped however the callback ends.
        std::unique_ptr<std::shared_ptr<Outcome>> owner(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* raw_error = nullptr;
        (*owner)->texture = GObjectPtr<GdkTexture>::adopt(
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, &raw_error));
        GErrorPtr error(raw_error);
        (*owner)->done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  // The callback sets done on failure too, so a failed snapshot ends the wait at once and shows up
  // here as a null texture.
  if (!client.wait_until([&] { return outcome->done; }) || !outcome->texture) return false;
  std::filesystem::create_directories(file.parent_path());
  return gdk_texture_save_to_png(outcome->texture.get(), file.c_str());
}

// Reads the PNG back and counts its distinct colours: a blank picture has one.
std::size_t distinct_colours(const std::filesystem::path& file) {
  GError* raw_error = nullptr;
  auto texture = GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_filename(file.c_str(), &raw_error));
  GErrorPtr error(raw_error);
  // An unreadable file counts as zero colours, which fails the caller's threshold just as a blank
  // picture does.
  if (!texture) return 0;
  const int width = gdk_texture_get_width(texture.get());
  const int height = gdk_texture_get_height(texture.get());
  // The download writes four bytes per pixel with no row padding here: a picture 596 pixels wide
  // has rows of 2384 bytes.
  const auto stride = static_cast<std::size_t>(width) * 4;
  std::vector<guchar> pixels(stride * static_cast<std::size_t>(height));
  gdk_texture_download(texture.get(), pixels.data(), stride);
  std::set<std::uint32_t> colours;
  for (std::size_t at = 0; at + 3 < pixels.size(); at += 4) {
    // Packs the four bytes into one key, so 10 20 30 ff becomes 0x102030ff. Channel order does not
    // matter for counting; the casts come first because shifting a promoted int by 24 could
    // overflow.
    colours.insert(static_cast<std::uint32_t>(pixels[at]) << 24 | static_cast<std::uint32_t>(pixels[at + 1]) << 16 |
                   static_cast<std::uint32_t>(pixels[at + 2]) << 8 | pixels[at + 3]);
  }
  return colours.size();
}

// A failed ASSERT leaves only this helper, not the calling test.
void expect_picture(const std::filesystem::path& file) {
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_GT(std::filesystem::file_size(file), 0u) << file;
  EXPECT_GT(distinct_colours(file), 16u) << file << " looks blank";
  std::cout << "picture: " << file.string() << "\n";
}

TEST(StartPageScreenshot, ChooserAndConnectingScreen) {
  RoleServer newsroom("ingest");
  RoleServer studio("ingest");
  HttpServer not_vexo;
  not_vexo.route("/api/papel", [](const HttpRequest&) { return HttpResponse{.body = "<html></html>"}; });
  Client client;
  ASSERT_TRUE(product_applied(client));
  // The empty nickname makes the second row show the product's name instead.
  seed(client, list_of({record(newsroom.base(), "ingest", "Ingest da redação"), record(studio.base(), "ingest", "")}),
       std::nullopt);
  open_chooser(client);

  Operator op(client);
  op.fill("endereco", "127.0.0.1:" + std::to_string(not_vexo.port()));
  op.press("Return");
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }));
  const auto chooser = kShotFolder / "escolha.png";
  // A picture from an earlier run would let the existence check pass; removing a file that is not
  // there is no error.
  std::filesystem::remove(chooser);
  ASSERT_TRUE(save_snapshot(client, chooser));
  expect_picture(chooser);

  // Held before the click, so the probe stays unanswered and the connecting screen is still up
  // when the picture is taken.
  newsroom.gate().hold();
  op.click(".servidor", 0);
  ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return s["conectando"] == true; }));
  const auto connecting = kShotFolder / "conectando.png";
  std::filesystem::remove(connecting);
  ASSERT_TRUE(save_snapshot(client, connecting));
  expect_picture(connecting);
  newsroom.gate().open();
}

}  // namespace
}  // namespace vexo::test::start_page
