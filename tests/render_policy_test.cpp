// The rendering policy's decision: software rasterisers and machines without GL draw on the CPU,
// real GPUs with the GPU, and VEXO_RENDER forces either.
#include "core/render_policy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using vexo::RenderPath;

struct PolicyCase {
  const char* renderer;
  const char* override_value;
  RenderPath path;
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << '"' << c.renderer << "\" with \"" << c.override_value << '"'; }

class RenderPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(RenderPolicy, PicksThePath) {
  const auto decision = vexo::decide_render_path(GetParam().renderer, GetParam().override_value);
  EXPECT_EQ(decision.path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderPolicy,
    testing::Values(
        // Software rasterisers, as they name themselves.
        PolicyCase{"llvmpipe (LLVM 15.0.6, 256 bits)", "", RenderPath::cpu},
        PolicyCase{"softpipe", "", RenderPath::cpu},
        PolicyCase{"Software Rasterizer", "", RenderPath::cpu},
        PolicyCase{"Mesa DRI swrast", "", RenderPath::cpu},
        PolicyCase{"Google SwiftShader", "", RenderPath::cpu},
        PolicyCase{"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", "",
                   RenderPath::cpu},
        PolicyCase{"zink (lavapipe)", "", RenderPath::cpu},
        PolicyCase{"D3D12 (Microsoft Basic Render Driver)", "", RenderPath::cpu},
        PolicyCase{"GDI Generic", "", RenderPath::cpu},
        PolicyCase{"Apple Software Renderer", "", RenderPath::cpu},
        // The machine's only GL device is Mesa's software one; no GL at all.
        PolicyCase{"EGL_MESA_device_software", "", RenderPath::cpu},
        PolicyCase{"", "", RenderPath::cpu},
        // Real GPUs, including drivers that name the LLVM they compile shaders with.
        PolicyCase{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", "", RenderPath::gpu},
        PolicyCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", RenderPath::gpu},
        PolicyCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", "", RenderPath::gpu},
        PolicyCase{"virgl (NVIDIA GeForce GTX 1080)", "", RenderPath::gpu},
        // The override wins either way, in any letter case.
        PolicyCase{"llvmpipe (LLVM 15.0.6, 256 bits)", "gpu", RenderPath::gpu},
        PolicyCase{"", "GPU", RenderPath::gpu},
        PolicyCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", "cpu", RenderPath::cpu},
        PolicyCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Cpu", RenderPath::cpu},
        // Any other value leaves the choice to the machine.
        PolicyCase{"llvmpipe (LLVM 15.0.6, 256 bits)", "auto", RenderPath::cpu},
        PolicyCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", "gpu ", RenderPath::gpu},
        PolicyCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", "0", RenderPath::gpu}));

TEST(RenderPolicyLine, SaysThePathWhyAndWhatItCost) {
  const auto decision = vexo::decide_render_path("llvmpipe (LLVM 15.0.6, 256 bits)", "");
  EXPECT_EQ(vexo::render_decision_line(decision, 1.34),
            "vexo: desenho pela CPU: o GL desta máquina é por software: llvmpipe (LLVM 15.0.6, 256 bits) "
            "(decidido em 1.3 ms)");
  EXPECT_EQ(vexo::render_decision_line(vexo::decide_render_path("llvmpipe", "gpu"), 0),
            "vexo: desenho pela GPU: forçado por VEXO_RENDER=gpu (decidido em 0.0 ms)");
  EXPECT_EQ(vexo::render_decision_line(vexo::decide_render_path("NVIDIA GeForce RTX 3060/PCIe/SSE2", "talvez"), 3),
            "vexo: desenho pela GPU: GL com aceleração: NVIDIA GeForce RTX 3060/PCIe/SSE2; VEXO_RENDER=\"talvez\" "
            "ignorado (use gpu ou cpu) (decidido em 3.0 ms)");
}

TEST(RenderPolicyLine, IsWrittenOnlyWhenTheDebugVariableIsSet) {
  EXPECT_FALSE(vexo::debug_requested(nullptr));
  EXPECT_FALSE(vexo::debug_requested(""));
  EXPECT_FALSE(vexo::debug_requested("0"));
  EXPECT_TRUE(vexo::debug_requested("1"));
  EXPECT_TRUE(vexo::debug_requested("sim"));
}

}  // namespace
