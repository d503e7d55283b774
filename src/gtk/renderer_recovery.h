#pragma once

#include <webkit/webkit.h>

namespace vexo {

// When a window's web process ends abnormally (a crash, the memory limit, killed), the window
// reloads the page it showed by itself. After three deaths within a minute it stops and shows the
// failure screen's variant "A tela parou de funcionar" (load_failures.h) instead. The page's
// storage lives outside the web process and is not touched.
void recover_from_renderer_deaths(WebKitWebView* view);

}  // namespace vexo
