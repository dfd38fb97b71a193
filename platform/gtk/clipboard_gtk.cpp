// The clipboard on GTK: the picture goes on the CLIPBOARD selection as a pixbuf, which
// GTK offers to other programs in the image formats they ask for.
#include <gtk/gtk.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/services/clipboard.hpp"

namespace platform {
namespace {

class GtkClipboardWriter final : public ClipboardWriter {
 public:
  Result<void> write_image(const manifest::RgbaImage& image) override {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return failure("no display to hold the clipboard");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) return failure("the clipboard is not available");
    gtk::GBytesPtr pixels(g_bytes_new(image.rgba.data(), image.rgba.size()));
    gtk::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                static_cast<int>(image.width),
                                                                static_cast<int>(image.height),
                                                                static_cast<int>(image.width * 4)));
    if (!pixbuf) return failure("the picture could not be prepared for the clipboard");
    gtk_clipboard_set_image(clipboard, pixbuf.get());
    // Lets a clipboard manager keep the picture after the program ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return success();
  }
};

}  // namespace

std::unique_ptr<ClipboardWriter> make_system_clipboard() { return std::make_unique<GtkClipboardWriter>(); }

}  // namespace platform
