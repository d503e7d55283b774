#pragma once

#include <string>
#include <string_view>

namespace vexo {

// The isolated script world that alone can reach the host's message handler. Page scripts live in
// the main world and cannot see it.
inline constexpr char kBridgeWorld[] = "vexo-ponte";
inline constexpr char kBridgeHandler[] = "vexo";

// Main world: defines window.vexoDesktop.invoke(command, args), which talks to the isolated world
// through DOM events whose detail is JSON text (only strings cross worlds intact).
std::string_view bridge_page_script();

// Isolated world: forwards a call to the host only from the top document of the local origin and
// answers every other call with the access-denied text.
std::string bridge_world_script();

}  // namespace vexo
