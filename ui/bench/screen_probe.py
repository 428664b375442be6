"""What the X screen shows in one rectangle, read in a tight loop beside a real-window benchmark.

`ScreenProbe(rect).start()` reads the rectangle from the root window (XGetImage,
through libX11 alone) every few milliseconds on a thread of its own, until
`stop()`; each reading keeps its wall-clock time (ms since the epoch, the clock
of the page's performance.timeOrigin) and, of the green channel, how many
pixels are ink (dark: text) and how many paper (near white: a sheet).
`first(test)` answers the time of the first reading `test(reading)` holds for.
"""
import ctypes
import ctypes.util
import threading
import time

INK_BELOW = 110
PAPER_ABOVE = 244
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _x11():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.POINTER(XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


_INK = bytes(1 if v < INK_BELOW else 0 for v in range(256))
_PAPER = bytes(1 if v > PAPER_ABOVE else 0 for v in range(256))


class ScreenProbe:
    def __init__(self, rect, interval_s=0.004):
        self.x, self.y, self.w, self.h = (int(v) for v in rect)
        self.interval_s = interval_s
        self.readings = []
        self._stop = threading.Event()
        self._thread = None

    def read_once(self, lib, display, root):
        image = lib.XGetImage(display, root, self.x, self.y, self.w, self.h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            img = image.contents
            size = img.bytes_per_line * img.height
            data = ctypes.string_at(img.data, size)
            step = img.bits_per_pixel // 8
            green = data[1::step] if step >= 3 else data
            return green.translate(_INK).count(1), green.translate(_PAPER).count(1)
        finally:
            lib.XFree(image.contents.data)
            lib.XFree(image)

    def _run(self):
        lib = _x11()
        display = lib.XOpenDisplay(None)
        if not display:
            return
        root = lib.XDefaultRootWindow(display)
        try:
            while not self._stop.is_set():
                counts = self.read_once(lib, display, root)
                if counts:
                    self.readings.append((time.time() * 1000, *counts))
                time.sleep(self.interval_s)
        finally:
            lib.XCloseDisplay(display)

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        if self._thread:
            self._thread.join()
        return self.readings

    def first(self, test):
        for reading in self.readings:
            if test(reading):
                return reading[0]
        return None
