// Zoom steps, how a zoom is kept on the disk, the keys that change it, and the name an origin's
// zoom is kept under.
#include "core/zoom.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "core/origin_key.h"

namespace {

using vexo::ZoomChange;

// Each row gives the current zoom, the change and the expected result. A value between steps goes
// to the nearest step in the direction asked, so 1.3 gives 1.5 or 1.25. A value outside the range
// lands on the nearer end: 9.0 zoomed out gives 3.0, not 2.5. The 2/3 row needs a tolerance,
// because 0.6667 is below 0.67 and a strict search upwards would stop at 0.67 instead of 0.75.
TEST(ZoomSteps, GoUpAndDownInBrowserStepsAndStayAtTheEnds) {
  const struct {
    double current;
    ZoomChange change;
    double next;
  } cases[] = {
      {1.0, ZoomChange::In, 1.1},    {1.1, ZoomChange::In, 1.25},  {1.25, ZoomChange::In, 1.5},
      {2.5, ZoomChange::In, 3.0},    {3.0, ZoomChange::In, 3.0},   {1.0, ZoomChange::Out, 0.9},
      {0.9, ZoomChange::Out, 0.8},   {0.67, ZoomChange::Out, 0.5}, {0.5, ZoomChange::Out, 0.5},
      {2.0 / 3.0, ZoomChange::In, 0.75},  // the engine's 2/3 is the 67 % step
      {1.3, ZoomChange::In, 1.5},    {1.3, ZoomChange::Out, 1.25}, // between two steps
      {9.0, ZoomChange::Out, 3.0},   {0.1, ZoomChange::In, 0.5},
      {2.5, ZoomChange::Normal, 1.0}, {0.5, ZoomChange::Normal, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(vexo::changed_zoom(c.current, c.change), c.next) << c.current << " " << static_cast<int>(c.change);
  }
  // These ends are the limits the table's 0.5 and 3.0 rows stay at, so a change of range has to
  // touch both.
  const auto levels = vexo::zoom_levels();
  EXPECT_DOUBLE_EQ(levels.front(), 0.5);
  EXPECT_DOUBLE_EQ(levels.back(), 3.0);
}

// The text takes no locale into account, so a locale that writes decimal commas cannot change it.
TEST(ZoomFile, WritesAndReadsPlainDecimals) {
  for (const double level : vexo::zoom_levels()) {
    const std::string text = vexo::format_zoom(level);
    // Compared exactly, not as nearly equal: a level read back must be the very same double.
    EXPECT_EQ(vexo::parse_zoom(text), level) << text;
    // One trailing newline is accepted, though the list below refuses a trailing space.
    EXPECT_EQ(vexo::parse_zoom(text + "\n"), level) << text;
  }
  EXPECT_EQ(vexo::format_zoom(1.25), "1.25");
  EXPECT_EQ(vexo::format_zoom(1.5), "1.5");
  EXPECT_EQ(vexo::format_zoom(2.0), "2");
  EXPECT_EQ(vexo::format_zoom(0.67), "0.67");
  // Rounding to two decimals turns 0.6667 into the text of the 0.67 step.
  EXPECT_EQ(vexo::format_zoom(2.0 / 3.0), "0.67");
  // Some of these are numbers in range but refused for their form, such as "1e0"; "0.4" and "3.5"
  // are well formed but outside 0.5 to 3.0.
  for (const char* bad : {"", "\n", "1,25", "-1", "0.1", "3.5", "1e0", "nan", "inf", " 1.25", "1.25 ", "1.2.5",
                          "abc", "1.25x", "0.4", "00000000000000001.25"}) {
    EXPECT_EQ(vexo::parse_zoom(bad), std::nullopt) << '"' << bad << '"';
  }
}

// Each change has its keys; the menu shows the first.
TEST(ZoomKeys, EveryChangeHasTheBrowsersKeys) {
  std::set<std::string> in, out, normal;
  for (const auto& key : vexo::zoom_keys()) {
    // Whatever is neither In nor Out falls into normal, so a key for a new kind of change would
    // fail that comparison.
    auto& keys = key.change == ZoomChange::In ? in : key.change == ZoomChange::Out ? out : normal;
    keys.emplace(key.trigger);
  }
  EXPECT_EQ(in, (std::set<std::string>{"<Control>plus", "<Control>equal", "<Control>KP_Add"}));
  EXPECT_EQ(out, (std::set<std::string>{"<Control>minus", "<Control>KP_Subtract"}));
  EXPECT_EQ(normal, (std::set<std::string>{"<Control>0", "<Control>KP_0"}));
}

TEST(OriginKey, OneNamePerOriginUsableAsAFileName) {
  // A missing port becomes 80 or 443, so both spellings of an origin share a key. An underscore in
  // the host becomes %5F, since a plain one separates the parts.
  const struct {
    const char* uri;
    std::optional<std::string> key;
  } cases[] = {
      {"http://127.0.0.1:8080/telas/gravacoes?x=1#y", "http_127.0.0.1_8080"},
      {"http://127.0.0.1:8080", "http_127.0.0.1_8080"},
      {"http://studio.local/", "http_studio.local_80"},
      {"http://studio.local:80/", "http_studio.local_80"},
      {"HTTP://Studio.LOCAL/", "http_studio.local_80"},
      {"https://studio.local/", "https_studio.local_443"},
      {"https://studio.local:80/", "https_studio.local_80"},
      {"vexo://localhost/index.html?escolher=1", "vexo_localhost"},
      {"http://[::1]:8080/", "http_%3A%3A1_8080"},
      {"http://a_b.local/", "http_a%5Fb.local_80"},
      {"http://xn--caf-dma.local/", "http_xn--caf-dma.local_80"},
      {"about:blank", std::nullopt},
      {"data:text/html,oi", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
      {"não é endereço", std::nullopt},
      {"../../x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vexo::origin_key(c.uri), c.key) << c.uri;
  }
  // The key would have 5 + 250 + 3 = 258 characters, above the usual 255-byte limit for a file
  // name.
  EXPECT_EQ(vexo::origin_key("http://" + std::string(250, 'a') + "/"), std::nullopt);
  // Host and port cannot run into each other.
  EXPECT_NE(vexo::origin_key("vexo://localhost-1/"), vexo::origin_key("vexo://localhost:1/"));
}

}  // namespace
