"""A post's picture on the home feed of the real program, through its image menu: "Save
image…" asks the save dialog for the place and writes the picture there and nowhere else;
"Copy image" puts it on the clipboard as PNG. Against the local community service."""
import os
import subprocess
import unittest
import urllib.request

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, Gtk  # noqa: E402

from harness import WebDriverError, wait_for  # noqa: E402
from local_service import ServiceCase, open_signed_in  # noqa: E402

MEMBER = "member@brindlemoor.test"
FIRST_TILE = "button.post-card-tile[aria-label^='Open image 1 of ']"
# Right-clicks the first picture of the newest post with pictures; answers its address.
RIGHT_CLICK_TILE = f"""
const tile = document.querySelector("{FIRST_TILE}");
if (!tile || !tile.querySelector('img').complete) return null;
const box = tile.getBoundingClientRect();
tile.dispatchEvent(new MouseEvent('contextmenu', {{bubbles: true, cancelable: true, button: 2,
  clientX: box.left + 10, clientY: box.top + 10}}));
return tile.querySelector('img').src;
"""
CHOOSE = """
const item = [...document.querySelectorAll('[role=menu] [role=menuitem]')].find(b => b.textContent.trim() === arguments[0]);
if (!item) return false;
item.click();
return true;
"""
TOAST = "return document.body.textContent.includes(arguments[0])"


def files_under(root, skip):
    found = set()
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        found.update(os.path.join(folder, n) for n in names)
    return found


def dialog_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Save"],
                           capture_output=True, text=True, timeout=10)
    return found.stdout.split()


class PostMedia(ServiceCase):
    def on_the_feed(self):
        s = self.session()
        open_signed_in(s, MEMBER, "/home")

        def right_clicked():
            try:
                return s.execute(RIGHT_CLICK_TILE)
            except WebDriverError:
                return None  # between two documents
        address = wait_for(right_clicked, what="a post's picture on the feed")
        wait_for(lambda: s.execute("return !!document.querySelector('[role=menu]')"), what="the image menu")
        with urllib.request.urlopen(address, timeout=10) as answer:
            picture = answer.read()
        self.assertTrue(picture.startswith(b"\x89PNG"), "the seed's pictures are PNG")
        return s, picture

    def test_save_image_writes_the_picked_file_only(self):
        s, picture = self.on_the_feed()
        folder = os.path.join(self.home.root, "Pictures")
        os.makedirs(folder)
        target = os.path.join(folder, "from-the-feed.png")
        own = {self.home.config, self.home.data, self.home.cache, self.home.runtime}
        before = files_under(self.home.root, own)

        self.assertTrue(s.execute(CHOOSE, "Save image\u2026"))
        dialog = wait_for(dialog_windows, what="the save dialog")[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], timeout=10, check=True)
        # The name field holds the offered name; the member types a whole path in its place.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], timeout=10, check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", target], timeout=30, check=True)
        subprocess.run(["xdotool", "key", "Return"], timeout=10, check=True)
        wait_for(lambda: s.execute(TOAST, "Saved"), what="the saved toast")

        with open(target, "rb") as f:
            self.assertEqual(f.read(), picture)
        self.assertEqual(files_under(self.home.root, own) - before, {target})
        self.assertFalse(dialog_windows())

    def test_copy_image_puts_a_png_on_the_clipboard(self):
        s, picture = self.on_the_feed()
        self.assertTrue(s.execute(CHOOSE, "Copy image"))
        wait_for(lambda: s.execute(TOAST, "Image copied"), what="the copied toast")

        clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
        offered = [str(t) for t in (clipboard.wait_for_targets()[1] or [])]
        self.assertIn("image/png", offered)
        data = clipboard.wait_for_contents(Gdk.Atom.intern("image/png", False))
        self.assertIsNotNone(data, "PNG bytes from the clipboard")
        copied_png = data.get_data()
        self.assertTrue(copied_png.startswith(b"\x89PNG"))

        def pixbuf(png):
            loader = GdkPixbuf.PixbufLoader.new_with_type("png")
            loader.write(png)
            loader.close()
            return loader.get_pixbuf()
        copied, original = pixbuf(copied_png), pixbuf(picture)
        self.assertEqual((copied.get_width(), copied.get_height()), (original.get_width(), original.get_height()))
        # The same picture: its pixels, whatever the alpha channel's presence.
        def rgb(p):
            raw, step, rows = p.get_pixels(), p.get_n_channels(), []
            for y in range(0, p.get_height(), 37):
                row = raw[y * p.get_rowstride():]
                rows.append([tuple(row[x * step:x * step + 3]) for x in range(0, p.get_width(), 41)])
            return rows
        self.assertEqual(rgb(copied), rgb(original))


if __name__ == "__main__":
    unittest.main()
