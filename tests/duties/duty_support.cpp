/*
 * Sets up desktop files for the client, then finds its notices, menus and dialogs in the GTK
 * widget tree and works them with real X11 input. The setup functions write configuration under
 * the test desktop's root, so they have to run before the client reads it. The waiting helpers
 * poll through Client::wait_until; a widget found by walk is turned into window coordinates by
 * click_in and clicked by xdotool, while keys go to a dialog's X11 window. The void helpers use
 * ASSERT, which returns only from the helper, so a calling test carries on after a failure.
 * FakeBusService stands apart, with its own bus connection and a record of the calls it received.
 */
#include "duties/duty_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "gtk/gobject.h"
#include "gtk/notices.h"
#include "support/desktop/desktop_session.h"
#include "support/desktop/operator.h"
#include "support/desktop/x11_windows.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <gdk/x11/gdkx.h>

namespace vexo::test::duties {
namespace {

namespace fs = std::filesystem;

// Visits a widget before its children, in sibling order. A false from visit skips only that
// widget's children, not its siblings, so a search that wants to stop must keep answering false
// once it has its result.
void walk(GtkWidget* widget, const std::function<bool(GtkWidget*)>& visit) {
  if (!visit(widget)) return;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    walk(child, visit);
  }
}

// The notice row (over the page) whose text starts with `prefix`.
GtkWidget* notice_row(GtkWindow* window, std::string_view prefix) {
  GtkWidget* found = nullptr;
  walk(GTK_WIDGET(window), [&](GtkWidget* widget) {
    // Keeps the first match: later siblings are still visited, and without this a second notice
    // with the same prefix would replace it.
    if (found) return false;
    if (!gtk_widget_has_css_class(widget, "vexo-aviso")) return true;
    // Only the first child is read as the notice's text, so a button's label further along the row
    // cannot match the prefix.
    GtkWidget* label = gtk_widget_get_first_child(widget);
    if (label && GTK_IS_LABEL(label) && std::string_view(gtk_label_get_text(GTK_LABEL(label))).starts_with(prefix)) {
      found = widget;
    }
    return false;
  });
  return found;
}

// Clicks with `button` at (x, y) of `widget`, in whatever surface (window, menu) holds it.
void click_in(GtkWidget* widget, float x, float y, int button) {
  // A popover menu has a surface of its own, so the point is worked out against the nearest native
  // widget and not against the main window.
  GtkNative* native = gtk_widget_get_native(widget);
  ASSERT_NE(native, nullptr);
  graphene_point_t in_widget = GRAPHENE_POINT_INIT(x, y);
  graphene_point_t in_native = GRAPHENE_POINT_INIT(0, 0);
  ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &in_widget, &in_native));
  // The surface can begin outside the widget's own origin, for instance where a shadow is drawn,
  // so this offset is added. A point at (50.5, 40) in the native widget with an offset of (12, 12)
  // sends the pointer to (62, 52), as the casts drop the fraction.
  double surface_x = 0, surface_y = 0;
  gtk_native_get_surface_transform(native, &surface_x, &surface_y);
  const auto id = static_cast<unsigned long>(gdk_x11_surface_get_xid(gtk_native_get_surface(native)));
  // With --window, xdotool takes coordinates relative to that X11 window, so the position of the
  // window on the screen does not matter. An empty result is what counts as success.
  ASSERT_EQ(
      xdotool({"mousemove", "--window", std::to_string(id), std::to_string(static_cast<int>(in_native.x + surface_x)),
               std::to_string(static_cast<int>(in_native.y + surface_y)), "click", std::to_string(button)}),
      "");
}

void click_middle(GtkWidget* widget, int button = 1) {
  click_in(widget, static_cast<float>(gtk_widget_get_width(widget)) / 2,
           static_cast<float>(gtk_widget_get_height(widget)) / 2, button);
}

// The position among the menu's items (separators not counted) of the one doing `action`.
struct MenuSearch {
  WebKitContextMenuAction action;
  // Stays -1 until on_context_menu meets the action, which lets the waiting code tell "not
  // proposed yet" from the first item.
  int position = -1;
};

// Learns the item's place from the engine's own menu, where the action is known, so that the drawn
// button can be picked by index. With Copy, a separator and Select all, Select all is at position
// 1. Returning FALSE lets the menu be shown.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer data) {
  auto* search = static_cast<MenuSearch*>(data);
  int position = 0;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    if (webkit_context_menu_item_is_separator(entry)) continue;
    if (webkit_context_menu_item_get_stock_action(entry) == search->action) search->position = position;
    ++position;
  }
  return FALSE;
}

GtkWindow* dialog_over(GtkWindow* parent) {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    // The check on parent matters: ordinary windows have no transient parent, so a null parent
    // would otherwise match them.
    if (parent && gtk_window_get_transient_for(window) == parent && gtk_widget_get_visible(GTK_WIDGET(window))) {
      found = window;
    }
  }
  // Frees only the list; the windows in it belong to GTK.
  g_list_free(toplevels);
  return found;
}

}  // namespace

fs::path use_download_folder(std::string_view name) {
  const fs::path folder = desktop().root() / name;
  const fs::path config = desktop().root() / "config";
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder.string() << "\"\n";
  return folder;
}

void register_default_application(const std::string& id, const std::vector<std::string>& content_types,
                                  const fs::path& record) {
  // Kept between calls because mimeapps.list is rewritten whole each time: a second registration
  // still lists the types of the first, and registering a type again moves it to the newer entry.
  static std::map<std::string, std::string> defaults;  // content type -> desktop entry
  const fs::path applications = desktop().data_home() / "applications";
  fs::create_directories(applications);
  const fs::path script = desktop().root() / (id + ".sh");
  // The script appends, so successive starts add lines. The doubled backslash leaves a backslash
  // and an n in the script, and printf turns them into the line break.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  // The desktop entry runs the script directly, so it needs the execute permission.
  fs::permissions(script, fs::perms::owner_all);
  std::string types;
  for (const auto& type : content_types) {
    // Each type ends with a semicolon, as lists in desktop entries do: video/mp4 and image/png
    // give "video/mp4;image/png;".
    types += type + ";";
    defaults[type] = id + ".desktop";
  }
  // %f stands for a single file, which reaches the script as its first argument.
  std::ofstream(applications / (id + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << id << "\nNoDisplay=true\nExec=" << script.string()
      << " %f\nMimeType=" << types << "\n";
  std::ofstream list(desktop().root() / "config" / "mimeapps.list");
  list << "[Default Applications]\n";
  for (const auto& [type, entry] : defaults) list << type << "=" << entry << "\n";
}

// A record that does not exist yet gives no lines, so this can be polled before the application
// has started.
std::vector<std::string> recorded_lines(const fs::path& record) {
  std::vector<std::string> lines;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string file_content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing folder gives an empty list instead of an exception. The order
  // of a directory listing is unspecified, hence the sort below.
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string wait_for_notice(Client& client, std::string_view label,
                            const std::function<bool(const std::string&)>& matches,
                            std::chrono::milliseconds deadline) {
  std::string found;
  client.wait_until(
      [&] {
        // The window is looked up again at every poll. When several notices match in one poll the
        // last one wins, and an empty text never counts as found.
        for (const std::string& text : notice_texts(client.window(label))) {
          if (matches(text)) found = text;
        }
        return !found.empty();
      },
      deadline);
  return found;
}

std::string wait_for_notice_starting(Client& client, std::string_view label, std::string_view prefix,
                                     std::chrono::milliseconds deadline) {
  return wait_for_notice(
      client, label, [&](const std::string& text) { return text.starts_with(prefix); }, deadline);
}

void click_notice_button(Client& client, std::string_view label, std::string_view prefix, std::string_view button) {
  GtkWindow* window = client.window(label);
  ASSERT_NE(window, nullptr);
  GtkWidget* row = notice_row(window, prefix);
  ASSERT_NE(row, nullptr) << "no notice starting " << prefix;
  GtkWidget* target = nullptr;
  walk(row, [&](GtkWidget* widget) {
    // A button without a text label returns null here, which must be ruled out before the
    // comparison builds a string view from it.
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
        button == gtk_button_get_label(GTK_BUTTON(widget))) {
      target = widget;
    }
    return !target;
  });
  ASSERT_NE(target, nullptr) << "the notice has no button " << button;
  // The button must be laid out where the pointer goes.
  client.wait_until([&] { return gtk_widget_get_mapped(target) && gtk_widget_get_width(target) > 0; });
  click_middle(target);
}

void choose_from_context_menu(Client& client, std::string_view label, std::string_view selector,
                              WebKitContextMenuAction action) {
  GtkWindow* window = client.window(label);
  WebKitWebView* view = client.view(label);
  ASSERT_TRUE(window && view);
  // Dumping the selector as JSON makes it a quoted script string, so quotes inside it, as in an
  // attribute selector, do not end the literal.
  const std::string script = "const r = document.querySelector(" + nlohmann::json(std::string(selector)).dump() +
                             ").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];";
  const auto centre = client.js(label, script);
  ASSERT_TRUE(centre.is_array()) << "no element " << selector;

  MenuSearch search{action};
  // Connected before the click, because the position is only learned while the engine proposes the
  // menu.
  const gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), &search);
  click_in(GTK_WIDGET(view), centre[0].get<float>(), centre[1].get<float>(), 3);
  GtkWidget* menu = nullptr;
  std::vector<GtkWidget*> items;
  const bool shown = client.wait_until([&] {
    walk(GTK_WIDGET(view), [&](GtkWidget* widget) {
      if (GTK_IS_POPOVER(widget) && gtk_widget_get_mapped(widget)) menu = widget;
      return !menu;
    });
    // The items are collected afresh at every poll, since the menu may still be filling; without
    // the clear, earlier polls would leave duplicates and shift the positions.
    items.clear();
    if (menu) {
      walk(menu, [&](GtkWidget* widget) {
        // Compared by type name because GtkModelButton is not a public GTK type.
        if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton") items.push_back(widget);
        return true;
      });
    }
    // Waits for three things: the position is known, the menu has that many buttons, and the
    // wanted one has a width to click on.
    return search.position >= 0 && static_cast<int>(items.size()) > search.position &&
           gtk_widget_get_width(items[search.position]) > 0;
  });
  // Disconnected before the assertion can return, because the handler points at search, which
  // lives on this stack frame.
  g_signal_handler_disconnect(view, handler);
  ASSERT_TRUE(shown) << "the context menu with that item did not show";
  click_middle(items[search.position]);
}

DialogView wait_for_dialog(Client& client, std::string_view label, std::chrono::milliseconds deadline) {
  DialogView view;
  client.wait_until(
      [&] {
        view.window = dialog_over(client.window(label));
        // An X11 id is required as well, because type_in and press_in focus the dialog by it.
        return view.window && gtk_widget_get_mapped(GTK_WIDGET(view.window)) && x11_id(view.window) != 0;
      },
      deadline);
  if (!view.window) return view;
  const char* title = gtk_window_get_title(view.window);
  view.title = title ? title : "";
  // Not descending into buttons and entries keeps the labels inside them out of texts. A confirm
  // dialog thus gives its question in texts and "Cancelar" and "OK" only in buttons.
  walk(GTK_WIDGET(view.window), [&](GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) {
      const char* text = gtk_button_get_label(GTK_BUTTON(widget));
      if (text) view.buttons.emplace_back(text);
      return false;
    }
    if (GTK_IS_ENTRY(widget)) {
      view.fields.emplace_back(gtk_editable_get_text(GTK_EDITABLE(widget)));
      return false;
    }
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
      view.texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    return true;
  });
  return view;
}

// Looks once, without waiting. A null window also counts as having no dialog.
bool no_dialog_over(Client& client, std::string_view label) { return dialog_over(client.window(label)) == nullptr; }

FakeBusService::FakeBusService(const std::string& name, const std::string& path, const std::string& interface_xml,
                               Answer answer)
    : path_(path), answer_(std::move(answer)) {
  desktop();  // its session bus
  GError* raw_error = nullptr;
  // A private connection, so the service is a separate peer on the bus from whatever else this
  // process has connected. The message bus flag makes it register with the bus and get a unique
  // name.
  connection_ = GObjectPtr<GDBusConnection>::adopt(
      g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!connection_) throw std::runtime_error(error ? error->message : "no session bus");
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(("<node>" + interface_xml + "</node>").c_str(), nullptr);
  if (!node) throw std::runtime_error("bad interface description");
  // Only method calls are handled; there are no property handlers.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(connection_.get(), path.c_str(), node->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // The name is requested after the object is registered, so a caller that sees the name finds the
  // object too. The callback arrives through the main loop, so ready() is still false when the
  // constructor returns.
  owner_ = g_bus_own_name_on_connection(
      connection_.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeBusService*>(self)->acquired_ = true; },
      nullptr, this, nullptr);
}

// The name and the object go first, as both registrations hold a pointer to this service; then the
// references kept in calls_ are released.
FakeBusService::~FakeBusService() {
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(connection_.get(), registration_);
  for (Call& call : calls_) g_variant_unref(call.parameters);
}

void FakeBusService::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeBusService*>(data);
  // The call only lends its parameters, so a reference is taken for the record. Recording comes
  // before answering, so the answer function already sees this call in calls().
  self->calls_.push_back({method, g_variant_ref(parameters)});
  g_dbus_method_invocation_return_value(invocation, self->answer_ ? self->answer_(method, parameters) : nullptr);
}

void FakeBusService::emit(const std::string& interface, const std::string& signal, GVariant* parameters) {
  // The null destination makes it a broadcast. A floating parameters variant is consumed, so the
  // caller does not release it.
  g_dbus_connection_emit_signal(connection_.get(), nullptr, path_.c_str(), interface.c_str(), signal.c_str(),
                                parameters, nullptr);
}

void type_in(GtkWindow* dialog, std::string_view text) {
  // With --sync, xdotool waits until the focus has moved, so the first characters do not go to
  // another window.
  ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(x11_id(dialog))}), "");
  // The double dash lets text that begins with a hyphen be typed instead of being read as an
  // option.
  ASSERT_EQ(xdotool({"type", "--delay", "15", "--", std::string(text)}), "");
}

void press_in(GtkWindow* dialog, std::string_view keys) {
  ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(x11_id(dialog))}), "");
  // Takes xdotool key names, such as Escape or Tab, where type_in takes literal text.
  ASSERT_EQ(xdotool({"key", "--", std::string(keys)}), "");
}

}  // namespace vexo::test::duties
