#include "gtk/render_policy.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gtk/gobject.h"

namespace vexo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSoftwareDeviceExtension[] = "EGL_MESA_device_software";

struct PolicyState {
  bool prepared = false;
  std::optional<RenderDecision> decision;
  double cost_ms = 0;
};

// Only the main thread touches it, during start-up.
PolicyState& policy_state() {
  static PolicyState state;
  return state;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool has_word(const char* list, std::string_view word) {
  if (!list) return false;
  const std::string_view all(list);
  for (std::size_t at = all.find(word); at != std::string_view::npos; at = all.find(word, at + 1)) {
    const bool starts = at == 0 || all[at - 1] == ' ';
    const bool ends = at + word.size() == all.size() || all[at + word.size()] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// What the machine's EGL devices say without opening any of them: the software device's name when
// it is the only kind there is, nothing when there is a GPU device (or no way to tell).
std::optional<std::string> software_only_devices() {
  if (!has_word(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_enumeration")) return std::nullopt;
  std::array<EGLDeviceEXT, 16> devices{};
  EGLint count = 0;
  if (!eglQueryDevicesEXT(static_cast<EGLint>(devices.size()), devices.data(), &count) || count <= 0) {
    return std::nullopt;
  }
  for (EGLint i = 0; i < count; ++i) {
    if (!has_word(eglQueryDeviceStringEXT(devices[static_cast<std::size_t>(i)], EGL_EXTENSIONS),
                  kSoftwareDeviceExtension)) {
      return std::nullopt;
    }
  }
  return std::string(kSoftwareDeviceExtension);
}

// GL_RENDERER of the display GTK opened; empty when it has no GL.
std::string display_gl_renderer() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return "";
  GError* raw_error = nullptr;
  auto context = GObjectPtr<GdkGLContext>::adopt(gdk_display_create_gl_context(display, &raw_error));
  GErrorPtr error(raw_error);
  if (!context || !gdk_gl_context_realize(context.get(), &raw_error)) {
    GErrorPtr realize_error(raw_error);
    return "";
  }
  gdk_gl_context_make_current(context.get());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  gdk_gl_context_clear_current();
  return renderer;
}

// GTK reads both when it starts (GDK_DEBUG) or realises its first window (GSK_RENDERER). After
// GTK has started (a GPU device whose display turned out to have software GL) this is the only
// change to the environment, made on the main thread before any window exists.
void tell_gtk_cpu_path(bool before_gtk_start) {
  if (std::getenv("GSK_RENDERER")) return;
  g_setenv("GSK_RENDERER", "cairo", TRUE);
  if (!before_gtk_start) return;
  // Without GL GTK also skips setting GL up when it opens the display, which costs more than the
  // rest of its start-up on a software rasteriser.
  const std::string debug = variable("GDK_DEBUG");
  g_setenv("GDK_DEBUG", debug.empty() ? "gl-disable" : (debug + ",gl-disable").c_str(), TRUE);
}

void decide(std::string_view gl_renderer, Clock::time_point started, bool before_gtk_start) {
  PolicyState& state = policy_state();
  state.decision = decide_render_path(gl_renderer, variable(kRenderOverrideVariable));
  state.cost_ms += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (state.decision->path == RenderPath::cpu) tell_gtk_cpu_path(before_gtk_start);
  if (debug_requested(std::getenv(kDebugVariable))) {
    std::fprintf(stderr, "%s\n", render_decision_line(*state.decision, state.cost_ms).c_str());
  }
}

bool forced() { return forced_render_path(variable(kRenderOverrideVariable)).has_value(); }

}  // namespace

void prepare_render_policy() {
  PolicyState& state = policy_state();
  if (state.prepared || state.decision) return;
  state.prepared = true;
  const auto started = Clock::now();
  if (forced()) {
    decide("", started, true);
    return;
  }
  if (const auto software = software_only_devices()) {
    decide(*software, started, true);
    return;
  }
  state.cost_ms += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

const RenderDecision& render_policy() {
  PolicyState& state = policy_state();
  if (!state.decision) {
    const auto started = Clock::now();
    decide(forced() ? std::string() : display_gl_renderer(), started, false);
  }
  return *state.decision;
}

void apply_render_policy(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, render_policy().path == RenderPath::cpu
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

}  // namespace vexo
