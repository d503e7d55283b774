// The window icons compiled into the program: every hicolor size is in the GResource where
// GtkApplication points the icon theme, so the icon resolves by its name without being installed.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "build_info.h"
#include "gtk/gobject.h"

namespace {

struct IconSize {
  int pixels;
  // Relative to VEXO_ICONS_DIR. Three of the files lie directly in that folder, not under hicolor,
  // so the path can't be built from the size.
  const char* rendered_file;  // in the icons folder
};

// The 256 px entry uses the file named 128x128@2x: 128 units at scale 2 are 256 real pixels, which
// is the width its PNG header must give.
constexpr IconSize kIconSizes[] = {
    {16, "hicolor/16x16.png"}, {24, "hicolor/24x24.png"}, {32, "32x32.png"},       {48, "hicolor/48x48.png"},
    {64, "hicolor/64x64.png"}, {128, "128x128.png"},      {256, "128x128@2x.png"},
};

void PrintTo(const IconSize& size, std::ostream* out) { *out << size.pixels << " px"; }

struct BytesDeleter {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesDeleter>;

// The folder GtkApplication adds to the icon theme: its resource base path, which GApplication
// derives from the application id, followed by "/icons".
std::string icon_resource_folder() {
  // The application is created just to be asked for its path; it is never registered or run.
  const auto app = vexo::GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(vexo::build::kAppId, G_APPLICATION_DEFAULT_FLAGS));
  // The returned text belongs to the application, which is released on return, so it is copied
  // into a string first.
  return std::string(g_application_get_resource_base_path(G_APPLICATION(app.get()))) + "/icons";
}

std::string icon_resource_path(int pixels) {
  const std::string size = std::to_string(pixels);
  return icon_resource_folder() + "/" + size + "x" + size + "/apps/" + vexo::build::kAppId + ".png";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t big_endian_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and overwrite
  // the higher bytes. The bytes 00 00 01 00 give 256.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

class IconResource : public testing::TestWithParam<IconSize> {};

TEST_P(IconResource, HoldsTheRenderedIconOfItsSize) {
  const IconSize& size = GetParam();
  GError* raw_error = nullptr;
  const BytesPtr data(
      g_resources_lookup_data(icon_resource_path(size.pixels).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &raw_error));
  // Wrapped after the lookup, which is what fills raw_error; on success it stays null and the
  // message below is empty.
  const vexo::GErrorPtr error(raw_error);
  ASSERT_TRUE(data) << icon_resource_path(size.pixels) << ": " << (error ? error->message : "");

  gsize length = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(data.get(), &length));
  const std::string icon(bytes, length);
  EXPECT_EQ(icon, read_file(std::string(VEXO_ICONS_DIR) + "/" + size.rendered_file));
  // The reads below take four bytes at offsets 16 and 20, so 24 bytes are needed. In a PNG, the
  // width follows the 8-byte signature and the 8 bytes of IHDR length and type.
  ASSERT_GE(icon.size(), 24u);
  EXPECT_EQ(big_endian_at(icon, 16), static_cast<std::uint32_t>(size.pixels)) << "PNG width";
  EXPECT_EQ(big_endian_at(icon, 20), static_cast<std::uint32_t>(size.pixels)) << "PNG height";
}

TEST_P(IconResource, IconThemeFindsTheAppIconAtThatSize) {
  const IconSize& size = GetParam();
  const auto theme = vexo::GObjectPtr<GtkIconTheme>::adopt(gtk_icon_theme_new());
  // Added by hand because no GtkApplication is running here to do it.
  gtk_icon_theme_add_resource_path(theme.get(), icon_resource_folder().c_str());
  // Checked before the lookup, which returns a substitute image for an unknown name instead of
  // null.
  ASSERT_TRUE(gtk_icon_theme_has_icon(theme.get(), vexo::build::kAppId));

  const auto icon = vexo::GObjectPtr<GtkIconPaintable>::adopt(gtk_icon_theme_lookup_icon(
      theme.get(), vexo::build::kAppId, nullptr, size.pixels, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags{}));
  const auto file = vexo::GObjectPtr<GFile>::adopt(gtk_icon_paintable_get_file(icon.get()));
  ASSERT_TRUE(file);
  const vexo::GCharPtr uri(g_file_get_uri(file.get()));
  // The exact address shows that the image comes from the compiled resource of this size, not from
  // an installed icon or another size scaled to fit.
  EXPECT_EQ(std::string(uri.get()), "resource://" + icon_resource_path(size.pixels));
}

// Test names may hold just letters, digits and underscores, hence names such as px16.
INSTANTIATE_TEST_SUITE_P(EveryHicolorSize, IconResource, testing::ValuesIn(kIconSizes),
                         [](const testing::TestParamInfo<IconSize>& size) {
                           return "px" + std::to_string(size.param.pixels);
                         });

}  // namespace
