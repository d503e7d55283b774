#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/commands.h"

namespace vexo {

// Gives the pages of one web view the command bridge: window.vexoDesktop.invoke(command, args)
// in every page, answered by the command table only for the start page at the local origin.
// Each web view has a user-content manager of its own.
void install_bridge(GtkApplication* app, WebKitUserContentManager* content, CommandTable commands);

}  // namespace vexo
