"""Line-and-blob icons in one style: rounded strokes of width s/11, drawn into a Pic centred at
(cx, cy) inside a box of side s. Each function takes (pic, cx, cy, s, colour)."""

from draw import WHITE


def _w(s):
    return max(2, round(s / 11))


def tshirt(p, cx, cy, s, c):
    u = s / 20
    pts = [(-4, -8), (-9, -5), (-7, 0), (-5, -1.5), (-5, 8), (5, 8), (5, -1.5), (7, 0), (9, -5),
           (4, -8), (2, -6.5), (-2, -6.5)]
    p.poly([(cx + x * u, cy + y * u) for x, y in pts], c, c, _w(s) * 0.6)


def star(p, cx, cy, s, c, fill=None):
    import math
    pts = []
    for i in range(10):
        r = s * (0.46 if i % 2 == 0 else 0.2)
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    p.poly(pts, fill or c, c, _w(s) * 0.5)


def heart(p, cx, cy, s, c):
    u = s / 20
    d = (f"M {cx} {cy + 7 * u} C {cx - 12 * u} {cy - 1 * u} {cx - 8 * u} {cy - 10 * u} {cx} {cy - 4.5 * u} "
         f"C {cx + 8 * u} {cy - 10 * u} {cx + 12 * u} {cy - 1 * u} {cx} {cy + 7 * u} Z")
    p.path(d, c, c, _w(s) * 0.4)


def bow(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx} {cy} L {cx - 9 * u} {cy - 6 * u} Q {cx - 11 * u} {cy} {cx - 9 * u} {cy + 6 * u} Z", c, c, _w(s) * 0.7)
    p.path(f"M {cx} {cy} L {cx + 9 * u} {cy - 6 * u} Q {cx + 11 * u} {cy} {cx + 9 * u} {cy + 6 * u} Z", c, c, _w(s) * 0.7)
    p.circle(cx, cy, 2.6 * u, c, WHITE, _w(s) * 0.4)


def photo(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.rrect(cx - 8.5 * u, cy - 7 * u, cx + 8.5 * u, cy + 7 * u, 2.5 * u, "none", c, w)
    p.path(f"M {cx - 6 * u} {cy + 4 * u} L {cx - 2 * u} {cy - 1 * u} L {cx + 1 * u} {cy + 2 * u} "
           f"L {cx + 3 * u} {cy} L {cx + 6 * u} {cy + 4 * u} Z", c, c, w * 0.6)
    p.circle(cx + 3.5 * u, cy - 3.5 * u, 1.5 * u, c)


def bag(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.path(f"M {cx - 8 * u} {cy - 3 * u} L {cx + 8 * u} {cy - 3 * u} L {cx + 7 * u} {cy + 8 * u} "
           f"L {cx - 7 * u} {cy + 8 * u} Z", c, c, w * 0.8)
    p.path(f"M {cx - 4 * u} {cy - 3 * u} C {cx - 4 * u} {cy - 10 * u} {cx + 4 * u} {cy - 10 * u} {cx + 4 * u} {cy - 3 * u}",
           "none", c, w)


def save(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.line(cx, cy - 8 * u, cx, cy + 2 * u, c, w)
    p.path(f"M {cx - 4.5 * u} {cy - 2 * u} L {cx} {cy + 2.5 * u} L {cx + 4.5 * u} {cy - 2 * u}", "none", c, w)
    p.path(f"M {cx - 8 * u} {cy + 1 * u} L {cx - 8 * u} {cy + 7.5 * u} L {cx + 8 * u} {cy + 7.5 * u} L {cx + 8 * u} {cy + 1 * u}",
           "none", c, w)


def clock(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.circle(cx, cy, 8 * u, "none", c, w)
    p.path(f"M {cx} {cy - 4.5 * u} L {cx} {cy} L {cx + 3.5 * u} {cy + 2 * u}", "none", c, w)


def plus(p, cx, cy, s, c):
    u = s / 20
    w = _w(s) * 1.3
    p.line(cx - 7 * u, cy, cx + 7 * u, cy, c, w)
    p.line(cx, cy - 7 * u, cx, cy + 7 * u, c, w)


def cross(p, cx, cy, s, c):
    u = s / 20
    w = _w(s) * 1.2
    p.line(cx - 6 * u, cy - 6 * u, cx + 6 * u, cy + 6 * u, c, w)
    p.line(cx + 6 * u, cy - 6 * u, cx - 6 * u, cy + 6 * u, c, w)


def check(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx - 7 * u} {cy} L {cx - 2 * u} {cy + 5 * u} L {cx + 7.5 * u} {cy - 5 * u}", "none", c, _w(s) * 1.3)


def back(p, cx, cy, s, c):
    u = s / 20
    w = _w(s) * 1.2
    p.path(f"M {cx + 3 * u} {cy - 7 * u} L {cx - 4 * u} {cy} L {cx + 3 * u} {cy + 7 * u}", "none", c, w)


def undo(p, cx, cy, s, c, mirror=False):
    """A hooked arrow pointing left (right when mirrored: redo)."""
    u = s / 20
    m = -1 if mirror else 1
    w = _w(s) * 1.1
    x = lambda dx: cx + m * dx * u  # noqa: E731
    sweep = 0 if mirror else 1
    p.path(f"M {x(-6)} {cy - 3 * u} L {x(2)} {cy - 3 * u} "
           f"A {4.5 * u} {4.5 * u} 0 0 {sweep} {x(2)} {cy + 6 * u} L {x(-3)} {cy + 6 * u}", "none", c, w)
    p.path(f"M {x(-2.5)} {cy - 6.5 * u} L {x(-6)} {cy - 3 * u} L {x(-2.5)} {cy + 0.5 * u}", "none", c, w)


def chevron(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx - 2.5 * u} {cy - 6 * u} L {cx + 3.5 * u} {cy} L {cx - 2.5 * u} {cy + 6 * u}", "none", c, _w(s))


def crown(p, cx, cy, s, c):
    u = s / 20
    p.poly([(cx - 9 * u, cy - 5 * u), (cx - 4.5 * u, cy), (cx, cy - 8 * u), (cx + 4.5 * u, cy),
            (cx + 9 * u, cy - 5 * u), (cx + 7 * u, cy + 6 * u), (cx - 7 * u, cy + 6 * u)], c, c, _w(s) * 0.6)


def sparkle(p, cx, cy, s, c):
    u = s / 20
    def one(x, y, r):
        p.path(f"M {x} {y - r} Q {x} {y} {x + r} {y} Q {x} {y} {x} {y + r} Q {x} {y} {x - r} {y} Q {x} {y} {x} {y - r} Z",
               c, c, 1)
    one(cx - 1.5 * u, cy + 1 * u, 8 * u)
    one(cx + 6 * u, cy - 6 * u, 3.5 * u)


def gift(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.rrect(cx - 8 * u, cy - 3 * u, cx + 8 * u, cy + 8 * u, 1.5 * u, c)
    p.rrect(cx - 9 * u, cy - 6.5 * u, cx + 9 * u, cy - 2 * u, 1.5 * u, c)
    p.line(cx, cy - 6.5 * u, cx, cy + 8 * u, WHITE, w * 0.8)
    p.path(f"M {cx} {cy - 6.5 * u} C {cx - 6 * u} {cy - 13 * u} {cx - 8 * u} {cy - 7 * u} {cx} {cy - 6.5 * u} "
           f"C {cx + 8 * u} {cy - 7 * u} {cx + 6 * u} {cy - 13 * u} {cx} {cy - 6.5 * u}", "none", c, w * 0.8)


def camera(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.rrect(cx - 9 * u, cy - 5 * u, cx + 9 * u, cy + 7 * u, 2.5 * u, "none", c, w)
    p.path(f"M {cx - 4 * u} {cy - 5 * u} L {cx - 2.5 * u} {cy - 8 * u} L {cx + 2.5 * u} {cy - 8 * u} L {cx + 4 * u} {cy - 5 * u}",
           "none", c, w)
    p.circle(cx, cy + 1 * u, 3.5 * u, "none", c, w)


def face(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.circle(cx, cy, 8.5 * u, "none", c, w)
    p.circle(cx - 3 * u, cy - 1.5 * u, 1.2 * u, c)
    p.circle(cx + 3 * u, cy - 1.5 * u, 1.2 * u, c)
    p.path(f"M {cx - 3.5 * u} {cy + 3 * u} Q {cx} {cy + 6.5 * u} {cx + 3.5 * u} {cy + 3 * u}", "none", c, w * 0.8)


def pencil(p, cx, cy, s, c):
    u = s / 20
    p.poly([(cx - 7 * u, cy + 7 * u), (cx - 6 * u, cy + 2.5 * u), (cx + 4 * u, cy - 7.5 * u),
            (cx + 7.5 * u, cy - 4 * u), (cx - 2.5 * u, cy + 6 * u)], c, c, _w(s) * 0.5)


def mirror(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.line(cx, cy - 9 * u, cx, cy + 9 * u, c, w * 0.6)
    p.poly([(cx - 2.5 * u, cy - 6 * u), (cx - 9 * u, cy + 6 * u), (cx - 2.5 * u, cy + 6 * u)], c, c, w * 0.5)
    p.poly([(cx + 2.5 * u, cy - 6 * u), (cx + 9 * u, cy + 6 * u), (cx + 2.5 * u, cy + 6 * u)], "none", c, w * 0.8)


def copy(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.rrect(cx - 7.5 * u, cy - 7.5 * u, cx + 3 * u, cy + 3 * u, 2 * u, "none", c, w)
    p.rrect(cx - 3 * u, cy - 3 * u, cx + 7.5 * u, cy + 7.5 * u, 2 * u, c, c, w)


def trash(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.line(cx - 8 * u, cy - 5 * u, cx + 8 * u, cy - 5 * u, c, w)
    p.path(f"M {cx - 3 * u} {cy - 5 * u} L {cx - 2.5 * u} {cy - 8 * u} L {cx + 2.5 * u} {cy - 8 * u} L {cx + 3 * u} {cy - 5 * u}",
           "none", c, w * 0.8)
    p.path(f"M {cx - 6 * u} {cy - 3 * u} L {cx - 5 * u} {cy + 8 * u} L {cx + 5 * u} {cy + 8 * u} L {cx + 6 * u} {cy - 3 * u}",
           "none", c, w)
    p.line(cx - 1.8 * u, cy - 0.5 * u, cx - 1.6 * u, cy + 5 * u, c, w * 0.6)
    p.line(cx + 1.8 * u, cy - 0.5 * u, cx + 1.6 * u, cy + 5 * u, c, w * 0.6)


def gear(p, cx, cy, s, c):
    import math
    u = s / 20
    pts = []
    for i in range(32):
        a = i * math.pi / 16
        r = (8.8 if (i // 2) % 2 == 0 else 6.6) * u
        pts.append((cx + r * math.cos(a + math.pi / 32), cy + r * math.sin(a + math.pi / 32)))
    p.poly(pts, c, c, 1)
    p.circle(cx, cy, 3 * u, WHITE)


def globe(p, cx, cy, s, c):
    u = s / 20
    w = _w(s) * 0.8
    p.circle(cx, cy, 8.5 * u, "none", c, w)
    p.ellipse(cx, cy, 3.8 * u, 8.5 * u, "none", c, w)
    p.line(cx - 8.5 * u, cy, cx + 8.5 * u, cy, c, w)


def bell(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx - 7 * u} {cy + 5 * u} C {cx - 5 * u} {cy + 2 * u} {cx - 6 * u} {cy - 8 * u} {cx} {cy - 8 * u} "
           f"C {cx + 6 * u} {cy - 8 * u} {cx + 5 * u} {cy + 2 * u} {cx + 7 * u} {cy + 5 * u} Z", c, c, _w(s) * 0.6)
    p.circle(cx, cy + 7 * u, 2 * u, c)


def question(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.circle(cx, cy, 8.5 * u, "none", c, w)
    p.path(f"M {cx - 3 * u} {cy - 2.5 * u} C {cx - 3 * u} {cy - 6.5 * u} {cx + 3.5 * u} {cy - 6.5 * u} {cx + 3 * u} {cy - 2.5 * u} "
           f"C {cx + 2.5 * u} {cy} {cx} {cy} {cx} {cy + 2 * u}", "none", c, w * 0.9)
    p.circle(cx, cy + 5 * u, 1.2 * u, c)


def mail(p, cx, cy, s, c):
    u = s / 20
    w = _w(s)
    p.rrect(cx - 9 * u, cy - 6 * u, cx + 9 * u, cy + 6 * u, 2 * u, "none", c, w)
    p.path(f"M {cx - 8 * u} {cy - 4.5 * u} L {cx} {cy + 1 * u} L {cx + 8 * u} {cy - 4.5 * u}", "none", c, w)


def people(p, cx, cy, s, c):
    u = s / 20
    p.circle(cx - 3.5 * u, cy - 3.5 * u, 3.2 * u, c)
    p.path(f"M {cx - 10 * u} {cy + 7 * u} C {cx - 10 * u} {cy} {cx + 3 * u} {cy} {cx + 3 * u} {cy + 7 * u} Z", c)
    p.circle(cx + 5 * u, cy - 2 * u, 2.6 * u, c)
    p.path(f"M {cx + 4 * u} {cy + 7 * u} C {cx + 4 * u} {cy + 2 * u} {cx + 10 * u} {cy + 1 * u} {cx + 10 * u} {cy + 7 * u} Z", c)


def share(p, cx, cy, s, c):
    u = s / 20
    w = _w(s) * 0.8
    p.line(cx - 5 * u, cy, cx + 5 * u, cy - 5.5 * u, c, w)
    p.line(cx - 5 * u, cy, cx + 5 * u, cy + 5.5 * u, c, w)
    for x, y in ((cx - 5 * u, cy), (cx + 5 * u, cy - 5.5 * u), (cx + 5 * u, cy + 5.5 * u)):
        p.circle(x, y, 3 * u, c)


def bubble(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx - 9 * u} {cy - 2 * u} C {cx - 9 * u} {cy - 10 * u} {cx + 9 * u} {cy - 10 * u} {cx + 9 * u} {cy - 2 * u} "
           f"C {cx + 9 * u} {cy + 5 * u} {cx - 2 * u} {cy + 6 * u} {cx - 5 * u} {cy + 5 * u} L {cx - 8 * u} {cy + 8 * u} "
           f"L {cx - 7 * u} {cy + 3 * u} C {cx - 9 * u} {cy + 1 * u} {cx - 9 * u} {cy} {cx - 9 * u} {cy - 2 * u} Z", c, c, 1)


def magic(p, cx, cy, s, c):
    u = s / 20
    p.line(cx - 7 * u, cy + 7 * u, cx + 3 * u, cy - 3 * u, c, _w(s) * 1.1)
    star(p, cx + 5 * u, cy - 5 * u, 9 * u, c)
    p.circle(cx - 5 * u, cy - 6 * u, 1.2 * u, c)
    p.circle(cx + 7 * u, cy + 4 * u, 1.2 * u, c)


def mountain(p, cx, cy, s, c):
    u = s / 20
    p.poly([(cx - 10 * u, cy + 7 * u), (cx - 3 * u, cy - 5 * u), (cx + 1 * u, cy + 1 * u), (cx + 4 * u, cy - 2 * u),
            (cx + 10 * u, cy + 7 * u)], c, c, _w(s) * 0.5)
    p.circle(cx + 5 * u, cy - 7 * u, 2.2 * u, c)


def hat(p, cx, cy, s, c):
    u = s / 20
    p.path(f"M {cx - 6 * u} {cy + 3 * u} C {cx - 6 * u} {cy - 9 * u} {cx + 6 * u} {cy - 9 * u} {cx + 6 * u} {cy + 3 * u} Z", c, c, 1)
    p.ellipse(cx, cy + 3.5 * u, 10 * u, 3 * u, c)


ALL = {name: fn for name, fn in globals().items() if callable(fn) and not name.startswith("_") and name != "WHITE"}
