#pragma once

// Permission requests asked. A server's page that asks to show notifications gets a question over
// the page naming its server ("O servidor 127.0.0.1:8080 quer mostrar notificações", "Permitir" /
// "Bloquear"); the answer is remembered per server origin in the data folder, across restarts, and
// allowed notifications are shown by the desktop. Microphone and camera are asked the same way and
// not remembered. Closing a question without an answer denies once, without remembering. Everything
// else (location, device details, screen capture, …) is denied quietly; pointer lock and reading the
// clipboard keep the engine's own rule. The start page never gets a permission.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>

namespace vexo {

// Once per application, before the first page: reads the remembered answers.
void install_permissions(GtkApplication* app, WebKitWebContext* context, const std::filesystem::path& data_folder);

// For each web view.
void attach_permissions(GtkApplication* app, WebKitWebView* view);

}  // namespace vexo
