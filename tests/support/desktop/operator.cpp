/*
 * Turns calls such as click or fill into xdotool runs, then watches the page or the widget until
 * the effect shows. For a page element, a script finds its centre, which is carried from the web
 * view to the window and on to its X11 surface, and the pointer is sent there relative to that
 * surface's id. Operator's methods reach xdotool through run, which records a test failure when
 * the command fails. The free functions at the end call xdotool directly and run the main loop
 * themselves while they wait, because the widgets they watch belong to this process.
 */
#include "support/desktop/operator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "gtk/gobject.h"
#include "support/desktop/x11_windows.h"

namespace vexo::test {
namespace {

// Installs the listener once per document and returns the count so far, so a caller reads it
// before a click and compares afterwards. Listening in the capture phase (the final `true`) counts
// the event even when a handler on the element stops its propagation.
constexpr char kCountButtonsUp[] =
    "if (window.vexoTesteBotoes === undefined) {"
    "  window.vexoTesteBotoes = 0;"
    "  document.addEventListener('mouseup', () => window.vexoTesteBotoes++, true);"
    "}"
    "return window.vexoTesteBotoes;";

// JSON quoting makes the selector a valid script string: a[name="x"] becomes "a[name=\"x\"]", so
// its quotes do not end the string early. An index past the last match yields undefined, which
// centre_in_surface tests for.
std::string selected(std::string_view selector, int index) {
  return "document.querySelectorAll(" + nlohmann::json(std::string(selector)).dump() + ")[" +
         std::to_string(index) + "]";
}

// Where the middle of the element is, in the coordinates of the window's X11 surface.
std::optional<std::pair<int, int>> centre_in_surface(Client& client, std::string_view label, std::string_view selector,
                                                     int index) {
  // The rectangle is relative to the viewport, so it must be read after the scroll. A box with
  // left 100, top 200, width 40 and height 20 gives [120, 210].
  const std::string script = "const el = " + selected(selector, index) +
                             "; if (!el) return null;"
                             "el.scrollIntoView({block: 'center'}); const r = el.getBoundingClientRect();"
                             "return [r.left + r.width / 2, r.top + r.height / 2];";
  const auto centre = client.js(label, script);
  if (!centre.is_array()) return std::nullopt;
  GtkWindow* window = client.window(label);
  graphene_point_t in_view = GRAPHENE_POINT_INIT(centre[0].get<float>(), centre[1].get<float>());
  graphene_point_t in_window;
  if (!gtk_widget_compute_point(GTK_WIDGET(client.view(label)), GTK_WIDGET(window), &in_view, &in_window)) {
    return std::nullopt;
  }
  // A surface can be larger than the window drawn in it, for example by the width of its shadow.
  // With an offset of (26, 23) the window point (120, 210) becomes (146, 233), which is what
  // xdotool needs.
  double surface_x = 0, surface_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &surface_x, &surface_y);
  return std::pair{static_cast<int>(in_window.x + surface_x), static_cast<int>(in_window.y + surface_y)};
}

// xdotool's steps that press (or release) each of "ctrl+shift"-style modifiers.
void add_modifiers(std::vector<std::string>& steps, const char* direction, std::string_view modifiers) {
  // "ctrl+shift" with "keydown" appends keydown, ctrl, keydown, shift. Without a further '+',
  // substr takes the whole rest and the loop ends; an empty string adds no steps.
  while (!modifiers.empty()) {
    const std::size_t plus = modifiers.find('+');
    steps.emplace_back(direction);
    steps.emplace_back(modifiers.substr(0, plus));
    modifiers = plus == std::string_view::npos ? std::string_view{} : modifiers.substr(plus + 1);
  }
}

}  // namespace

// Blocks until xdotool exits, so this process handles none of the new events before the call
// returns; callers have to wait for the effect afterwards.
std::string xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = arguments;
  command.insert(command.begin(), "xdotool");
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must therefore stay unchanged until the
  // spawn is done.
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GError* raw_error = nullptr;
  gint status = 0;
  const gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                        nullptr, &status, &raw_error);
  GErrorPtr error(raw_error);
  if (!spawned) return error ? error->message : "xdotool did not start";
  if (!g_spawn_check_wait_status(status, nullptr)) return "xdotool failed: " + arguments.front();
  return "";
}


Operator::Operator(Client& client, std::string label) : client_(client), label_(std::move(label)) { focus(); }

// Presenting comes first, since x11_id gives 0 while the window has no surface. xdotool then sets
// the X focus, and the last wait lets GTK learn of it.
void Operator::focus() {
  GtkWindow* window = client_.window(label_);
  ASSERT_NE(window, nullptr) << "no window labelled " << label_;
  gtk_window_present(window);
  run({"windowfocus", "--sync", std::to_string(x11_id(window))});
  EXPECT_TRUE(client_.wait_until([&] { return gtk_window_is_active(window); })) << label_ << " did not get the keyboard";
}

void Operator::point_at(std::string_view selector, int index) {
  const auto point = centre_in_surface(client_, label_, selector, index);
  ASSERT_TRUE(point) << "no element " << selector << " [" << index << "] on screen";
  run({"mousemove", "--window", std::to_string(x11_id(client_.window(label_))), std::to_string(point->first),
       std::to_string(point->second)});
  // The page must have seen the pointer arrive before the button goes down.
  const std::string hovered = "return " + selected(selector, index) + ".matches(':hover')";
  // `:hover` also matches when the pointer is over a descendant, so an element covered by its own
  // children still counts as reached.
  EXPECT_TRUE(client_.wait_until([&] { return client_.js(label_, hovered) == true; }))
      << "the pointer did not reach " << selector;
}

// Everything goes into one xdotool run: a click with "ctrl" becomes keydown ctrl click 1 keyup
// ctrl. The keyup steps must stay last, or later input would still be modified.
void Operator::with_modifiers(std::vector<std::string> steps, std::string_view modifiers) {
  std::vector<std::string> all;
  add_modifiers(all, "keydown", modifiers);
  all.insert(all.end(), steps.begin(), steps.end());
  add_modifiers(all, "keyup", modifiers);
  run(all);
}

void Operator::click(std::string_view selector, int index, int button, std::string_view modifiers) {
  point_at(selector, index);
  // Must run before the button is pressed: this call also installs the listener, and one added
  // later would miss the event.
  const auto before = client_.js(label_, kCountButtonsUp);
  with_modifiers({"click", std::to_string(button)}, modifiers);
  // A page that is being left has nothing more to see.
  EXPECT_TRUE(client_.wait_until([&] {
    // Reads the counter without creating it, so a new document is not given a fresh count here. No
    // answer at all is taken as the page being left.
    const auto now = client_.try_js(label_, "return window.vexoTesteBotoes");
    return !now || *now != before;
  })) << "the click on " << selector << " did not reach the page";
}

void Operator::double_click(std::string_view selector, int index) {
  point_at(selector, index);
  const auto before = client_.js(label_, kCountButtonsUp);
  // One xdotool run makes both clicks, so the gap is the 80 ms delay and not the start-up of a
  // second process.
  run({"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(client_.wait_until([&] {
    const auto now = client_.try_js(label_, "return window.vexoTesteBotoes");
    // With 3 before the clicks this waits for 5. The type checks come first because get<int>()
    // throws on a value that is not a number.
    return !now || (now->is_number() && before.is_number() && now->get<int>() >= before.get<int>() + 2);
  })) << "the double-click on " << selector << " did not reach the page";
}

void Operator::wait_out_double_click() {
  int milliseconds = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &milliseconds, nullptr);
  // The extra 100 ms put the next click clearly past the limit: a setting of 400 waits 500.
  client_.pump(std::chrono::milliseconds(milliseconds + 100));
}

// Unlike click, this does not wait for the button to come up, so a caller has to wait for the menu
// itself.
void Operator::open_context_menu(std::string_view selector, int index) {
  point_at(selector, index);
  run({"click", "3"});
}

void Operator::turn_wheel(std::string_view selector, int notches, std::string_view modifiers) {
  point_at(selector, 0);
  // X reports the wheel as buttons: 4 is up and 5 is down. So -3 notches become three clicks of
  // button 5.
  const int button = notches > 0 ? 4 : 5;
  with_modifiers({"click", "--repeat", std::to_string(notches > 0 ? notches : -notches), "--delay", "40",
                  std::to_string(button)},
                 modifiers);
}

// The "--" ends xdotool's options, so a text that begins with a dash is typed and not parsed.
void Operator::type(std::string_view text) { run({"type", "--delay", "15", "--", std::string(text)}); }

void Operator::press(std::string_view keys) { run({"key", "--", std::string(keys)}); }

// Sends the text in runs of ASCII and non-ASCII characters and checks the field before each run
// and at the end. "João" goes as "Jo", "ã" and "o", with the field expected to hold "", "Jo",
// "Joã" and "João". Without these waits an inserted run could overtake keys that are still on
// their way.
void Operator::fill(std::string_view field_id, std::string_view text) {
  const std::string id = nlohmann::json(std::string(field_id)).dump();
  click("#" + std::string(field_id));
  const std::string focused = "return document.activeElement && document.activeElement.id === " + id;
  ASSERT_TRUE(client_.wait_until([&] { return client_.js(label_, focused) == true; })) << field_id << " has no focus";
  press("ctrl+a");
  press("BackSpace");
  const std::string read = "return document.getElementById(" + id + ").value";
  std::string expected;
  // The `<=` gives one more pass after the last run, which checks the final content. For an empty
  // text it is the only pass and checks that the field was cleared.
  for (std::size_t at = 0; at <= text.size();) {
    EXPECT_TRUE(client_.wait_until([&] { return client_.js(label_, read) == expected; }))
        << "field " << field_id << " holds " << client_.js(label_, read) << " instead of " << expected;
    if (at == text.size()) break;
    // In UTF-8 each byte of a non-ASCII character is 0x80 or above, so cutting where this test
    // changes does not split a character.
    const bool ascii = static_cast<unsigned char>(text[at]) < 0x80;
    std::size_t end = at;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x80) == ascii) ++end;
    const std::string piece(text.substr(at, end - at));
    if (ascii) {
      type(piece);
    } else {
      webkit_web_view_execute_editing_command_with_argument(client_.view(label_), "InsertText", piece.c_str());
    }
    expected += piece;
    at = end;
  }
}

void Operator::run(const std::vector<std::string>& arguments) {
  const std::string failure = xdotool(arguments);
  ASSERT_TRUE(failure.empty()) << failure;
}

namespace {

// Runs the main loop until `condition` holds or five seconds passed.
bool settle_until(const std::function<bool()>& condition) {
  // The iteration does not block, so the deadline is still checked when no event comes; the 10 ms
  // sleep keeps an idle loop from spinning. The condition is tested once more at the end, for a
  // change made by the last iteration.
  const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!condition() && g_get_monotonic_time() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
  }
  return condition();
}

}  // namespace

void click_widget(GtkWidget* widget) {
  // A menu that has just opened is laid out on its next frame.
  ASSERT_TRUE(settle_until([&] { return gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0; }))
      << "the widget is not on screen";
  // A popover is a native with a surface of its own, so the point and the X11 id must both come
  // from this native and not from the window behind it.
  GtkNative* native = gtk_widget_get_native(widget);
  const graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                                      static_cast<float>(gtk_widget_get_height(widget)) / 2);
  graphene_point_t in_native;
  ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &centre, &in_native));
  double surface_x = 0, surface_y = 0;
  gtk_native_get_surface_transform(native, &surface_x, &surface_y);
  const std::string moved = xdotool({"mousemove", "--window", std::to_string(x11_id(native)),
                                     std::to_string(static_cast<int>(in_native.x + surface_x)),
                                     std::to_string(static_cast<int>(in_native.y + surface_y))});
  ASSERT_TRUE(moved.empty()) << moved;
  // GTK's menus act on an item only once they have seen the pointer over it.
  EXPECT_TRUE(settle_until([&] { return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_PRELIGHT) != 0; }))
      << "the pointer did not reach the widget";
  const std::string clicked = xdotool({"click", "1"});
  ASSERT_TRUE(clicked.empty()) << clicked;
}

// The keys are sent only if the focus change succeeded, so they do not land in another window.
// False means that either step failed.
bool press_keys_in(unsigned long id, std::string_view keys) {
  return xdotool({"windowfocus", "--sync", std::to_string(id)}).empty() && xdotool({"key", std::string(keys)}).empty();
}

}  // namespace vexo::test
