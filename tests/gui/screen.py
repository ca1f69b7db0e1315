#!/usr/bin/env python3
"""What the X display in DISPLAY shows, read through Xlib (libX11, no other package):

  screen.py pixel X Y                      the colour at the screen's pixel X,Y: RRGGBB
  screen.py wait SECONDS X Y HOW RRGGBB [X Y HOW RRGGBB ...]
                                           until every point shows its colour (HOW "is"), no
                                           longer shows it ("not"), shows it within 6 of each
                                           primary ("near": the steps of a gradient) or not
                                           ("far"): prints the colours then, or exits 1 after
                                           SECONDS with the colours seen last
  screen.py png FILE                       the whole screen as a PNG picture
  screen.py close WINDOW                   asks the top-level window (its id, as xdotool gives
                                           it) to close, as a window manager's close box does:
                                           the ICCCM message WM_DELETE_WINDOW; a display without
                                           a window manager has nothing else that does

A test that clicks where the screen shows a control waits with `wait` for the control to be
there, and keeps the screen's picture with `png` where it fails. Exit status 2: no display.
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as Xlib.h declares them.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)


class Screen:
    def __init__(self):
        name = ctypes.util.find_library("X11")
        if name is None:
            raise SystemExit("error: libX11 not found")
        self.x = ctypes.CDLL(name)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.stderr.write("error: no X display (DISPLAY)\n")
            sys.exit(2)
        self.root = self.x.XDefaultRootWindow(self.display)
        screen = self.x.XDefaultScreen(self.display)
        self.width = self.x.XDisplayWidth(self.display, screen)
        self.height = self.x.XDisplayHeight(self.display, screen)

    def rows(self, x, y, w, h):
        """The area's pixels as rows of (r, g, b) byte strings."""
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, ALL_PLANES, ZPIXMAP)
        if not image:
            return None
        img = image.contents
        if img.bits_per_pixel != 32:
            raise SystemExit("error: the screen has %d bits a pixel, not 32" % img.bits_per_pixel)
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        shifts = [(mask & -mask).bit_length() - 1 for mask in (img.red_mask, img.green_mask, img.blue_mask)]
        little = img.byte_order == 0
        result = []
        if little and shifts == [16, 8, 0]:
            # The usual layout (blue, green, red, pad): moved a colour at a time.
            for row in range(img.height):
                line = data[row * img.bytes_per_line:row * img.bytes_per_line + 4 * img.width]
                rgb = bytearray(3 * img.width)
                rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
                result.append(bytes(rgb))
            self.x.XFree(img.data)
            self.x.XFree(image)
            return result
        for row in range(img.height):
            line = bytearray()
            start = row * img.bytes_per_line
            for col in range(img.width):
                raw = data[start + 4 * col:start + 4 * col + 4]
                value = int.from_bytes(raw, "little" if little else "big")
                line += bytes((value >> s) & 0xFF for s in shifts)
            result.append(bytes(line))
        self.x.XFree(img.data)
        self.x.XFree(image)
        return result

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return "offscreen"
        rows = self.rows(x, y, 1, 1)
        return "%02x%02x%02x" % tuple(rows[0][0:3]) if rows else "none"

    def close(self, window):
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.l[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.xclient.l[1] = 0  # CurrentTime
        ok = self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.display)
        return ok != 0

    def png(self, path):
        rows = self.rows(0, 0, self.width, self.height)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        raw = b"".join(b"\0" + row for row in rows)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            out.write(chunk(b"IEND", b""))


def main(args):
    if not args:
        sys.stdout.write(__doc__)
        return 1
    screen = Screen()
    if args[0] == "pixel" and len(args) == 3:
        print(screen.pixel(int(args[1]), int(args[2])))
        return 0
    if args[0] == "close" and len(args) == 2:
        return 0 if screen.close(int(args[1], 0)) else 1
    if args[0] == "png" and len(args) == 2:
        screen.png(args[1])
        return 0
    if args[0] == "wait" and len(args) >= 6 and (len(args) - 2) % 4 == 0:
        deadline = time.monotonic() + float(args[1])
        points = [(int(args[i]), int(args[i + 1]), args[i + 2], args[i + 3].lower())
                  for i in range(2, len(args), 4)]
        def holds(colour, how, wanted):
            if how in ("is", "not"):
                return (colour == wanted) == (how == "is")
            close = len(colour) == 6 and all(abs(int(colour[i:i + 2], 16) - int(wanted[i:i + 2], 16)) <= 6
                                             for i in (0, 2, 4))
            return close == (how == "near")

        while True:
            seen = [screen.pixel(x, y) for x, y, _, _ in points]
            if all(holds(colour, how, wanted) for colour, (_, _, how, wanted) in zip(seen, points)):
                print(" ".join(seen))
                return 0
            if time.monotonic() >= deadline:
                print(" ".join(seen))
                return 1
            time.sleep(0.05)
    sys.stdout.write(__doc__)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
