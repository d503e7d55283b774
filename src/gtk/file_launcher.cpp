/*
 * Opens a saved file or its folder through the desktop without blocking the main loop. Showing a
 * file first asks the file manager over D-Bus; when that cannot be asked or returns an error, the
 * folder goes down the same default-application path that opening a file uses. Each request
 * travels as a heap object that its completion callback takes back and frees, with the window held
 * weakly because it may close before the answer comes.
 */
#include "gtk/file_launcher.h"

#include <memory>
#include <string>

#include "core/download_texts.h"
#include "gtk/gobject.h"
#include "gtk/notices.h"

namespace vexo {
namespace {

constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
// After 10 seconds without an answer the call ends in an error, and the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 10000;

// What a launch needs to report its outcome: the window, if it is still open, and the failure text.
struct Launch {
  GWeakPtr<GtkWindow> window;
  std::string failure_text;
};

// For notices only: file names on disk need not be valid UTF-8, and GLib's display name always is.
// The path itself is used for opening.
std::string display_name(const std::filesystem::path& path) {
  GCharPtr name(g_filename_display_basename(path.c_str()));
  return name ? name.get() : path.filename().string();
}

// Empty when GLib cannot form a URI, as with a relative path; callers test for that.
std::string uri_of(const std::filesystem::path& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

// Runs inside GLib callbacks too, so nothing may be thrown out of it; a closed window means the
// failure goes untold.
void tell_failure(Launch& launch) noexcept {
  try {
    if (auto window = launch.window.lock()) show_notice(window.get(), Notice{.text = launch.failure_text});
  } catch (...) {
  }
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* raw_error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri_finish(result, &raw_error);
  GErrorPtr error(raw_error);
  if (!launched) tell_failure(*launch);
}

// Opens `uri` (the saved file's or its folder's) in the desktop's default application for it.
void launch_default(GtkWindow* window, const std::string& uri, std::string failure_text) {
  // Owned by on_launched once the launch begins; the early return below never reaches that
  // callback and so deletes it itself.
  auto* launch = new Launch{GWeakPtr<GtkWindow>(window), std::move(failure_text)};
  if (uri.empty()) {
    tell_failure(*launch);
    delete launch;
    return;
  }
  // Takes the display from the window, which therefore must still exist when this is called.
  auto context = GObjectPtr<GdkAppLaunchContext>::adopt(
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window))));
  g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr, on_launched,
                                          launch);
}

struct FolderRequest {
  GWeakPtr<GtkWindow> window;
  std::filesystem::path folder;
};

void open_folder(GtkWindow* window, const std::filesystem::path& folder) {
  launch_default(window, uri_of(folder), download_texts::folder_not_shown(display_name(folder)));
}

void on_shown_by_file_manager(GObject* connection, GAsyncResult* result, gpointer data) {
  std::unique_ptr<FolderRequest> request(static_cast<FolderRequest*>(data));
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw_error);
  GErrorPtr error(raw_error);
  // Any reply counts as shown and its content is not read; no reply means an error, and the
  // fallback follows.
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  try {
    // The fallback needs a window for its display and notice, so if it closed meanwhile nothing
    // opens.
    if (auto window = request->window.lock()) open_folder(window.get(), request->folder);
  } catch (...) {
  }
}

}  // namespace

void open_saved_file(GtkWindow* window, const std::filesystem::path& file) {
  launch_default(window, uri_of(file), download_texts::not_opened(display_name(file)));
}

void show_saved_file_in_folder(GtkWindow* window, const std::filesystem::path& file) {
  GtkApplication* app = gtk_window_get_application(window);
  GDBusConnection* bus = app ? g_application_get_dbus_connection(G_APPLICATION(app)) : nullptr;
  const std::string uri = uri_of(file);
  // Without a bus connection or a URI there is nothing to ask the file manager, so the folder
  // opens directly.
  if (!bus || uri.empty()) {
    open_folder(window, file.parent_path());
    return;
  }
  // The "^as" format below reads the array up to its null entry, so that terminator must stay;
  // g_variant_new copies the strings, which may then go out of scope while the call is pending.
  const char* uris[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs,
                         nullptr, on_shown_by_file_manager,
                         new FolderRequest{GWeakPtr<GtkWindow>(window), file.parent_path()});
}

}  // namespace vexo
