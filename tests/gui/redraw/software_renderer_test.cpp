#include <gtest/gtest.h>

#include "gui/redraw/software_renderer.hpp"

namespace gui {
namespace {

TEST(SoftwareRendererTest, UsersOwnThreadCountIsKept) {
  EXPECT_EQ(rasterizer_threads(nullptr), std::optional<std::string_view>("0"));
  // Set at all, even empty, is the user's choice.
  for (const char* user : {"4", "0", ""}) EXPECT_EQ(rasterizer_threads(user), std::nullopt) << user;
}

}  // namespace
}  // namespace gui
