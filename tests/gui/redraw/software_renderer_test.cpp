/*
 * Checks two decisions about software drawing: which thread count to set beside the user's own,
 * and whether a renderer's name means software.
 */
#include <gtest/gtest.h>

#include "gui/redraw/software_renderer.hpp"

namespace gui {
namespace {

TEST(SoftwareRendererTest, UsersOwnThreadCountIsKept) {
  EXPECT_EQ(rasterizer_threads(nullptr), std::optional<std::string_view>("0"));
  // Set at all, even empty, is the user's choice.
  for (const char* user : {"4", "0", ""}) EXPECT_EQ(rasterizer_threads(user), std::nullopt) << user;
}

TEST(SoftwareRendererTest, MesasSoftwareRasterisersAreKnownByName) {
  // The radeonsi row contains "LLVM" just as llvmpipe's does, so a match on that word alone would
  // fail here.
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"", false},
  };
  for (const auto& [name, software] : cases) EXPECT_EQ(software_rasterizer(name), software) << name;
}

}  // namespace
}  // namespace gui
