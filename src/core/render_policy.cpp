/*
 * Chooses between CPU and GPU drawing and words the choice for the debug line. A recognised
 * override settles it alone; otherwise the GL renderer name is matched against known software
 * rasterisers. The reason text is built together with the path, so the final line only joins
 * prefix, path, reason and cost. Nothing here reads the environment or queries GL: callers pass
 * both in.
 */
#include "core/render_policy.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace vexo {
namespace {

// Parts of the renderer names that software rasterisers report (compared in lower case).
constexpr std::array<std::string_view, 8> kSoftwareRenderers = {
    "llvmpipe", "softpipe", "swrast", "swiftshader", "lavapipe", "software", "microsoft basic render", "gdi generic",
};

// The debug line's texts, in one place.
namespace text {
constexpr std::string_view kLinePrefix = "vexo: desenho pela ";
constexpr std::string_view kCpu = "CPU";
constexpr std::string_view kGpu = "GPU";
constexpr std::string_view kForced = "forçado por VEXO_RENDER=";
constexpr std::string_view kSoftware = "o GL desta máquina é por software: ";
constexpr std::string_view kHardware = "GL com aceleração: ";
constexpr std::string_view kNoGl = "esta máquina não tem GL";
constexpr std::string_view kIgnored = "; VEXO_RENDER=\"{}\" ignorado (use gpu ou cpu)";
constexpr std::string_view kCost = " (decidido em {} ms)";
}  // namespace text

std::string lower(std::string_view value) {
  std::string result(value);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// Replaces the first "{}" only and does not scan the inserted value, so braces inside an override
// are kept as typed. A pattern without "{}" comes back unchanged.
std::string fill(std::string_view pattern, std::string_view value) {
  std::string result(pattern);
  const auto at = result.find("{}");
  if (at != std::string::npos) result.replace(at, 2, value);
  return result;
}

RenderDecision from_machine(std::string_view gl_renderer) {
  // The empty name has to be caught first: it contains none of the listed parts, so the last line
  // would take it for accelerated GL.
  if (gl_renderer.empty()) return {RenderPath::cpu, std::string(text::kNoGl)};
  if (is_software_renderer(gl_renderer)) return {RenderPath::cpu, std::string(text::kSoftware) + std::string(gl_renderer)};
  return {RenderPath::gpu, std::string(text::kHardware) + std::string(gl_renderer)};
}

}  // namespace

bool is_software_renderer(std::string_view gl_renderer) {
  const std::string name = lower(gl_renderer);
  for (std::string_view part : kSoftwareRenderers) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

std::optional<RenderPath> forced_render_path(std::string_view override_value) {
  const std::string value = lower(override_value);
  if (value == "cpu") return RenderPath::cpu;
  if (value == "gpu") return RenderPath::gpu;
  return std::nullopt;
}

RenderDecision decide_render_path(std::string_view gl_renderer, std::string_view override_value) {
  if (const auto forced = forced_render_path(override_value)) {
    return {*forced, std::string(text::kForced) + lower(override_value)};
  }
  RenderDecision decision = from_machine(gl_renderer);
  // Reached only when the override forced nothing, so a value such as "cuda" is reported as
  // ignored while an unset one adds no note.
  if (!override_value.empty()) decision.reason += fill(text::kIgnored, override_value);
  return decision;
}

bool debug_requested(const char* value) {
  // The null test must come before the dereference. Values such as "00" or "false" still ask for
  // the line.
  return value && *value && std::string_view(value) != "0";
}

std::string render_decision_line(const RenderDecision& decision, double cost_ms) {
  char cost[32];
  std::snprintf(cost, sizeof cost, "%.1f", cost_ms);
  std::string line(text::kLinePrefix);
  line += decision.path == RenderPath::cpu ? text::kCpu : text::kGpu;
  line += ": " + decision.reason;
  line += fill(text::kCost, cost);
  return line;
}

}  // namespace vexo
