#include "support/desktop/operator.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "gtk/gobject.h"
#include "support/desktop/x11_windows.h"

namespace vexo::test {
namespace {

constexpr char kCountButtonsUp[] =
    "if (window.vexoTesteBotoes === undefined) {"
    "  window.vexoTesteBotoes = 0;"
    "  document.addEventListener('mouseup', () => window.vexoTesteBotoes++, true);"
    "}"
    "return window.vexoTesteBotoes;";

// Runs xdotool with `arguments` on the test's display; "" when it exited with status 0, else why not.
std::string xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = arguments;
  command.insert(command.begin(), "xdotool");
  std::vector<char*> argv;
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

std::string selected(std::string_view selector, int index) {
  return "document.querySelectorAll(" + nlohmann::json(std::string(selector)).dump() + ")[" +
         std::to_string(index) + "]";
}

// Where the middle of the element is, in the coordinates of the window's X11 surface.
std::optional<std::pair<int, int>> centre_in_surface(Client& client, std::string_view label, std::string_view selector,
                                                     int index) {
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
  double surface_x = 0, surface_y = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &surface_x, &surface_y);
  return std::pair{static_cast<int>(in_window.x + surface_x), static_cast<int>(in_window.y + surface_y)};
}

// xdotool's steps that press (or release) each of "ctrl+shift"-style modifiers.
void add_modifiers(std::vector<std::string>& steps, const char* direction, std::string_view modifiers) {
  while (!modifiers.empty()) {
    const std::size_t plus = modifiers.find('+');
    steps.emplace_back(direction);
    steps.emplace_back(modifiers.substr(0, plus));
    modifiers = plus == std::string_view::npos ? std::string_view{} : modifiers.substr(plus + 1);
  }
}

}  // namespace

Operator::Operator(Client& client, std::string label) : client_(client), label_(std::move(label)) { focus(); }

void Operator::focus() {
  GtkWindow* window = client_.window(label_);
  ASSERT_NE(window, nullptr) << "no window labelled " << label_;
  gtk_window_present(window);
  run({"windowfocus", "--sync", std::to_string(x11_id(window))});
  EXPECT_TRUE(client_.wait_until([&] { return gtk_window_is_active(window); })) << label_ << " did not get the keyboard";
}

void Operator::click(std::string_view selector, int index, int button, std::string_view modifiers) {
  const auto point = centre_in_surface(client_, label_, selector, index);
  ASSERT_TRUE(point) << "no element " << selector << " [" << index << "] on screen";
  run({"mousemove", "--window", std::to_string(x11_id(client_.window(label_))), std::to_string(point->first),
       std::to_string(point->second)});
  // The page must have seen the pointer arrive before the button goes down.
  const std::string hovered = "return " + selected(selector, index) + ".matches(':hover')";
  EXPECT_TRUE(client_.wait_until([&] { return client_.js(label_, hovered) == true; }))
      << "the pointer did not reach " << selector;
  const auto before = client_.js(label_, kCountButtonsUp);
  std::vector<std::string> steps;
  add_modifiers(steps, "keydown", modifiers);
  steps.insert(steps.end(), {"click", std::to_string(button)});
  add_modifiers(steps, "keyup", modifiers);
  run(steps);
  // A page that is being left has nothing more to see.
  EXPECT_TRUE(client_.wait_until([&] {
    const auto now = client_.try_js(label_, "return window.vexoTesteBotoes");
    return !now || *now != before;
  })) << "the click on " << selector << " did not reach the page";
}

void Operator::type(std::string_view text) { run({"type", "--delay", "15", "--", std::string(text)}); }

void Operator::press(std::string_view keys) { run({"key", "--", std::string(keys)}); }

void Operator::fill(std::string_view field_id, std::string_view text) {
  const std::string id = nlohmann::json(std::string(field_id)).dump();
  click("#" + std::string(field_id));
  const std::string focused = "return document.activeElement && document.activeElement.id === " + id;
  ASSERT_TRUE(client_.wait_until([&] { return client_.js(label_, focused) == true; })) << field_id << " has no focus";
  press("ctrl+a");
  press("BackSpace");
  const std::string read = "return document.getElementById(" + id + ").value";
  std::string expected;
  for (std::size_t at = 0; at <= text.size();) {
    EXPECT_TRUE(client_.wait_until([&] { return client_.js(label_, read) == expected; }))
        << "field " << field_id << " holds " << client_.js(label_, read) << " instead of " << expected;
    if (at == text.size()) break;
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

bool press_keys_in(unsigned long id, std::string_view keys) {
  return xdotool({"windowfocus", "--sync", std::to_string(id)}).empty() && xdotool({"key", std::string(keys)}).empty();
}

}  // namespace vexo::test
