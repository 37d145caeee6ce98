"""Props and stickers drawn at a given place: balloons, rings, pets, signs with text, floors."""

import math

import icons as ic
from draw import *  # noqa: F401,F403


def balloon(p, x, y, colour, string_to=None):
    sx, sy = string_to or (x + 10, y + 260)
    p.path(f"M {x} {y + 62} Q {x - 20} {y + 140} {sx} {sy}", "none", INK_SOFT, 3)
    p.ellipse(x, y, 52, 62, colour, "#00000018", 2)
    p.ellipse(x - 18, y - 22, 12, 18, "#FFFFFF66")
    p.poly([(x - 8, y + 70), (x + 8, y + 70), (x, y + 60)], colour)


def heart_balloon(p, x, y, colour):
    p.path(f"M {x} {y + 56} Q {x + 30} {y + 150} {x - 10} {y + 240}", "none", INK_SOFT, 3)
    ic.heart(p, x, y + 10, 130, colour)
    p.ellipse(x - 26, y - 16, 10, 14, "#FFFFFF77")


def float_ring(p, cx, cy, colour):
    p.ellipse(cx, cy, 150, 46, colour, "#00000020", 2)
    p.ellipse(cx, cy - 6, 104, 20, "#FFFFFF00")
    for k in range(4):
        a0 = k * 90 + 20
        p.ellipse(cx, cy, 150, 46, "none", WHITE, 18, a0, a0 + 40)
    p.ellipse(cx, cy - 8, 100, 22, "#00000030", "none", 0, 180, 360)


def puppy(p, cx, cy, colour=PEACH_LIGHT):
    p.ellipse(cx, cy + 40, 52, 40, colour, "#00000018", 2)
    p.circle(cx, cy - 12, 44, colour, "#00000018", 2)
    p.ellipse(cx - 40, cy - 20, 16, 30, PEACH)
    p.ellipse(cx + 40, cy - 20, 16, 30, PEACH)
    p.circle(cx - 14, cy - 16, 6, INK)
    p.circle(cx + 14, cy - 16, 6, INK)
    p.ellipse(cx, cy, 9, 6, INK)
    p.path(f"M {cx - 8} {cy + 10} Q {cx} {cy + 18} {cx + 8} {cy + 10}", "none", INK, 3)
    p.path(f"M {cx + 48} {cy + 30} Q {cx + 76} {cy + 10} {cx + 70} {cy - 6}", "none", colour, 12)


def sign(p, cx, cy, w, h, text, font, colour=BUTTER, ink=INK, size=40):
    p.line(cx, cy + h / 2, cx, cy + h / 2 + 120, "#C9A27A", 12)
    p.rrect(cx - w / 2, cy - h / 2 + 5, cx + w / 2, cy + h / 2 + 5, 22, "#00000020")
    p.rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 22, colour, WHITE, 5)
    p.text(cx, cy, text, size, ink, font)


def speech(p, cx, cy, w, h, text, font, colour=WHITE, ink=PINK_DARK, size=40):
    p.path(f"M {cx - w * 0.18} {cy + h / 2 - 4} L {cx - w * 0.34} {cy + h / 2 + 34} L {cx + w * 0.02} {cy + h / 2 - 4} Z",
           colour, PINK, 4)
    p.rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, h / 2, colour, PINK, 4)
    p.rect(cx - w * 0.17, cy + h / 2 - 8, cx + w * 0.0, cy + h / 2 - 1, colour)
    p.text(cx, cy, text, size, ink, font)


def floor(p, w, h, sky, ground, extra=None):
    """A scenery floor w x h whose rounded hill line leaves white above."""
    p.path(f"M 0 {h * 0.18} Q {w * 0.25} 0 {w * 0.5} {h * 0.12} Q {w * 0.75} {h * 0.24} {w} {h * 0.08} "
           f"L {w} {h} L 0 {h} Z", sky)
    p.path(f"M 0 {h * 0.62} Q {w * 0.3} {h * 0.5} {w * 0.55} {h * 0.6} Q {w * 0.8} {h * 0.7} {w} {h * 0.56} "
           f"L {w} {h} L 0 {h} Z", ground)
    if extra:
        extra(p, w, h)


def meadow_extra(p, w, h):
    for i in range(9):
        x = 40 + i * 90
        y = h * 0.72 + (i % 3) * 40
        for k in range(5):
            b = k * 2 * math.pi / 5
            p.circle(x + math.cos(b) * 9, y + math.sin(b) * 9, 8, (PINK, BUTTER, WHITE)[i % 3])
        p.circle(x, y, 6, BUTTER_DARK)
    p.circle(w * 0.82, h * 0.2, 40, "#FFFFFF99")


def beach_extra(p, w, h):
    p.path(f"M 0 {h * 0.58} Q {w * 0.25} {h * 0.54} {w * 0.5} {h * 0.6} Q {w * 0.75} {h * 0.66} {w} {h * 0.58}",
           "none", WHITE, 8)
    for x, y in ((120, h * 0.82), (560, h * 0.9), (690, h * 0.76)):
        p.path(f"M {x - 20} {y} Q {x} {y - 34} {x + 20} {y} Z", PEACH)


def snow_extra(p, w, h):
    for i in range(26):
        x = (i * 137) % w
        y = (i * 71) % int(h * 0.6) + h * 0.1
        p.circle(x, y, 5 + (i % 3) * 2, "#FFFFFFDD")


def night_extra(p, w, h):
    p.circle(w * 0.8, h * 0.24, 46, BUTTER)
    p.circle(w * 0.8 + 20, h * 0.24 - 12, 42, "#6C6AB8")
    for i in range(14):
        ic.star(p, (i * 97) % w + 30, (i * 53) % int(h * 0.45) + h * 0.1, 18 + (i % 3) * 6, "#FFF3B0")


def stage_extra(p, w, h):
    for i in range(7):
        x = i * w / 6
        p.path(f"M {x} {h * 0.1} Q {x + w / 12} {h * 0.22} {x + w / 6} {h * 0.1}", "none", PINK, 10)
    for i in range(18):
        x = (i * 83) % w
        y = (i * 47) % int(h * 0.4) + h * 0.2
        p.rect(x, y, x + 10, y + 18, (PINK, BUTTER, SKY, MINT)[i % 4])
