/*
 * Builds small folders of ordinary empty files and checks that has_render_node accepts the one
 * with a renderD128 entry and refuses a card alone, an empty folder and a missing one.
 */
#include "platform/graphics_device.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

TEST(GraphicsDevice, OnlyARenderNodeCounts) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("graphics-device-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "card-only");
  std::filesystem::create_directories(root / "with-render");
  std::filesystem::create_directories(root / "empty");
  std::ofstream(root / "card-only" / "card0");
  std::ofstream(root / "with-render" / "card0");
  std::ofstream(root / "with-render" / "renderD128");
  EXPECT_TRUE(has_render_node(root / "with-render"));
  EXPECT_FALSE(has_render_node(root / "card-only"));
  EXPECT_FALSE(has_render_node(root / "empty"));
  EXPECT_FALSE(has_render_node(root / "missing"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
