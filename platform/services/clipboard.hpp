#pragma once
// The service "clipboard-manager": `write_image` {image: <id of a shell picture>} puts
// the picture on the desktop's clipboard. The pictures themselves come from the core
// service "image" (from PNG bytes, or from RGBA pixels with their size).
#include <memory>

#include "manifest/rgba_image.hpp"
#include "platform/builder.hpp"

namespace platform {

// The desktop's clipboard; called on the main thread.
class ClipboardWriter {
 public:
  virtual ~ClipboardWriter() = default;
  virtual Result<void> write_image(const manifest::RgbaImage& image) = 0;
};

// GTK's clipboard, given the picture as a pixbuf.
std::unique_ptr<ClipboardWriter> make_system_clipboard();

std::unique_ptr<Service> make_clipboard_service(std::unique_ptr<ClipboardWriter> clipboard = make_system_clipboard());

}  // namespace platform
