/*
 * Looks for a directory entry whose name starts with renderD; a missing or unreadable directory
 * counts as having no render node.
 */
#include "platform/graphics_device.hpp"

#include <string_view>

namespace platform {

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (std::string_view(it->path().filename().native()).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace platform
