#pragma once
// Whether the machine offers a graphics device to render with. Without one, the web
// engine's compositing runs through a software rasteriser: every frame is composed on
// the processor and copied between processes, and a busy page drops to a few frames a
// second, where painting the page directly keeps it smooth.
#include <filesystem>

namespace platform {

// True when `dri_dir` holds a render node (renderD128 and so on), as a GPU driver makes.
bool has_render_node(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace platform
