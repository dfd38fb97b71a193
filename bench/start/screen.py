"""The screen as the X server holds it: how many colours a band across its middle shows,
to tell the moment a window first shows its page's text."""
import ctypes
import ctypes.util

# A page's antialiased text gives hundreds of shades (the sign-in page and the signed-in
# frame 300 and more); a loading spinner alone about 35; the root and a blank view one or two.
TEXT_COLOURS = 100
BLANK_COLOURS = 2


class Screen:
    """Reads the root window's pixels straight from the X server."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        for name in ("XDefaultScreen", "XDisplayWidth", "XDisplayHeight", "XDefaultDepth"):
            getattr(self.x, name).restype = ctypes.c_int
        self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x.XDisplayWidth.argtypes = self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display to watch")
        self.root = self.x.XDefaultRootWindow(self.display)
        screen = self.x.XDefaultScreen(self.display)
        self.width = self.x.XDisplayWidth(self.display, screen)
        self.height = self.x.XDisplayHeight(self.display, screen)
        # The pixels are read as 32-bit words.
        if self.x.XDefaultDepth(self.display, screen) < 24:
            raise SystemExit('the screen needs 24-bit colour: xvfb-run -s "-screen 0 1920x1080x24"')

    def colours(self, step=2):
        """How many distinct colours a grid of every step-th pixel of the screen's middle fifth
        holds (a band across every window placed in the middle; the whole screen takes too
        long to read for the time to be exact)."""
        top, rows = self.height * 2 // 5, self.height // 5
        image = self.x.XGetImage(self.display, self.root, 0, top, self.width, rows, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        try:
            data = ctypes.c_void_p.from_address(image + 16).value
            bytes_per_line = ctypes.c_int.from_address(image + 44).value
            pixels = ctypes.string_at(data, bytes_per_line * rows)
            words = memoryview(pixels).cast("I")
            per_line = bytes_per_line // 4
            found = set()
            for y in range(0, rows, step):
                found.update(words[y * per_line:y * per_line + self.width:step])
            return len(found)
        finally:
            destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(ctypes.c_void_p.from_address(image + 96).value)
            destroy(image)
