#pragma once

#include <webkit/webkit.h>

#include "core/render_policy.h"

namespace vexo {

// The rendering policy of the process, decided once and applied where GTK and the engine read it.
//
// Before gtk_init: looks at the machine's GL devices (no GL context, no display). When every one is
// a software rasteriser, the CPU path is final and GTK is told now, as it reads its renderer and
// whether to set up GL when it starts (GSK_RENDERER, GDK_DEBUG); a renderer the user chose with
// GSK_RENDERER is left alone.
void prepare_render_policy();

// After gtk_init, before the first window is realised: the decision, completed with the display's
// GL renderer when the machine has a GPU device (GTK has set GL up by then, so reading it costs one
// context). Written once on standard error when VEXO_DEBUG is set. The same answer on every call.
const RenderDecision& render_policy();

// The engine side of the decision, for the settings every web view of the client shares.
void apply_render_policy(WebKitSettings* settings);

}  // namespace vexo
