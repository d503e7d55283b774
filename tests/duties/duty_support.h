#pragma once

// What the browser-duty tests share: the test desktop's download folder and default applications,
// and the operator's view of the client's notices and dialogs (their texts, their buttons, real
// clicks and keys on them).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gtk/gobject.h"
#include "support/desktop/client.h"

namespace vexo::test::duties {

// Points the desktop's download folder at a folder of the test (not created: the client creates
// it), through the user-dirs file the desktop keeps in XDG_CONFIG_HOME. Call before the client starts.
std::filesystem::path use_download_folder(std::string_view name = "Downloads");

// Desktop entries in the test's XDG_DATA_HOME, made the default applications for `content_types`
// in its mimeapps.list: each writes the argument it was started with as a line of `record`.
// Call before the client starts.
void register_default_application(const std::string& id, const std::vector<std::string>& content_types,
                                  const std::filesystem::path& record);

// The lines a recording application has written so far.
std::vector<std::string> recorded_lines(const std::filesystem::path& record);

// The whole content of a file ("" when it does not exist), and the names in a folder.
std::string file_content(const std::filesystem::path& path);
std::vector<std::string> names_in(const std::filesystem::path& folder);  // sorted, hidden ones included

// Waits until the window shows a notice whose text satisfies `matches`; returns its text ("" if none came).
std::string wait_for_notice(Client& client, std::string_view label,
                            const std::function<bool(const std::string&)>& matches,
                            std::chrono::milliseconds deadline = 20s);
std::string wait_for_notice_starting(Client& client, std::string_view label, std::string_view prefix,
                                     std::chrono::milliseconds deadline = 20s);

// Clicks, with the real pointer, the button `button` of the notice whose text starts with `prefix`.
void click_notice_button(Client& client, std::string_view label, std::string_view prefix, std::string_view button);

// Opens the page's context menu on the element matching `selector` with the real pointer's right
// button and clicks, with the pointer, the engine's item for `action` in it (found by what it does,
// not by its words, which follow the desktop's language).
void choose_from_context_menu(Client& client, std::string_view label, std::string_view selector,
                              WebKitContextMenuAction action);

// A dialog the client shows over a window, as the operator reads it.
struct DialogView {
  GtkWindow* window = nullptr;
  std::string title;
  std::vector<std::string> texts;    // its lines of text, in order (not the buttons')
  std::vector<std::string> buttons;  // in order
  std::vector<std::string> fields;   // the texts the fields hold
};
// The dialog shown over the window, once one is there (window nullptr when none came).
DialogView wait_for_dialog(Client& client, std::string_view label, std::chrono::milliseconds deadline = 15s);
bool no_dialog_over(Client& client, std::string_view label);

// Real keys typed into the dialog (it is given the keyboard first).
void type_in(GtkWindow* dialog, std::string_view text);
void press_in(GtkWindow* dialog, std::string_view keys);

// A service on the test's session bus (a file manager, a notification server) that answers each
// call with what `answer` returns for it (a tuple of the method's out arguments, or nullptr for
// none) and keeps the calls it got. It runs on the test's main loop.
class FakeBusService {
 public:
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
  FakeBusService(const std::string& name, const std::string& path, const std::string& interface_xml, Answer answer);
  ~FakeBusService();
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;

  bool ready() const { return acquired_; }  // it owns its name on the bus
  struct Call {
    std::string method;
    GVariant* parameters;  // owned by the service
  };
  const std::vector<Call>& calls() const { return calls_; }
  // Sends a signal of the service's interface to every listener.
  void emit(const std::string& interface, const std::string& signal, GVariant* parameters);

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GObjectPtr<GDBusConnection> connection_;
  std::string path_;
  Answer answer_;
  guint registration_ = 0;
  guint owner_ = 0;
  bool acquired_ = false;
  std::vector<Call> calls_;
};

}  // namespace vexo::test::duties
