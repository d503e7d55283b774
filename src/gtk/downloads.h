#pragma once

// Downloads kept and shown. Whatever a page downloads (an attachment, a link to a type the engine
// cannot show, the context menu's "Baixar arquivo") is saved in the desktop's download folder under
// the name its server suggests, made safe and unique: an existing file is never replaced. The window
// it came from shows its progress with "Cancelar", then where it was saved ("Salvo em Downloads:
// clipe.mxf") with "Abrir" and "Mostrar na pasta", or why it was not. A secondary window that was
// opened only for a download closes itself once the download starts. Only what a server sends
// (http, https) is downloaded, never a file the page made itself, and never for the start page.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace vexo {

// Once per application: takes over the downloads of its network session.
void install_downloads(GtkApplication* app, WebKitNetworkSession* session);

// For each web view: its answers that are downloads become downloads; `opener` is the view whose
// page asked for this one's window (nullptr for the main window).
void attach_downloads(WebKitWebView* view, WebKitWebView* opener);

}  // namespace vexo
