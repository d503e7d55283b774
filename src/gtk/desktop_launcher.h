#pragma once

#include <gtk/gtk.h>

#include <string>

namespace vexo {

// Opens `uri` with the desktop's default application for its scheme (a mail program for mailto:),
// without waiting for it. When no application takes the scheme, one line goes to standard error
// and nothing else happens. Only for addresses the URL policy handed to the desktop.
void open_on_desktop(GtkWidget* from, const std::string& uri, const std::string& scheme);

}  // namespace vexo
