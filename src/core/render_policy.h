#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// How the client draws: on the CPU (GTK's cairo renderer, the engine without hardware
// acceleration) or with the GPU (GTK's GL renderer, the engine accelerated). On a machine whose GL
// is a software rasteriser the GPU paths only emulate a GPU on the CPU, at several times the start-up
// time and memory of the CPU paths.
enum class RenderPath { cpu, gpu };

// The support override, VEXO_RENDER: "gpu" or "cpu" (any letter case) forces a path; anything else
// (unset included) leaves the choice to the machine.
inline constexpr char kRenderOverrideVariable[] = "VEXO_RENDER";
// Set (to anything but "" or "0"), the decision is written as one line on standard error.
inline constexpr char kDebugVariable[] = "VEXO_DEBUG";

struct RenderDecision {
  RenderPath path = RenderPath::cpu;
  std::string reason;  // Portuguese, for the debug line
};

// Whether a GL renderer name (GL_RENDERER, or a description of the GL device) is a software
// rasteriser: Mesa's llvmpipe, softpipe and swrast, SwiftShader, Windows' basic render driver...
bool is_software_renderer(std::string_view gl_renderer);

// The path the override forces, if it forces one.
std::optional<RenderPath> forced_render_path(std::string_view override_value);

// The decision from what the machine offers and the override. `gl_renderer` is empty when the
// machine has no usable GL at all.
RenderDecision decide_render_path(std::string_view gl_renderer, std::string_view override_value);

// Whether the debug variable's value asks for the debug line (`value` may be null: unset).
bool debug_requested(const char* value);

// The debug line, without its line break: the path, the reason and what deciding cost.
std::string render_decision_line(const RenderDecision& decision, double cost_ms);

}  // namespace vexo
