"""Cartoon figures: the stock face, chibi bodies with outfits, and head accessories split into a
front part (drawn over the face) and a back part (drawn behind it). Coordinates are canvas units
of the 800 x 800 canvas, measured from the left and TOP edges."""

import math

from draw import *  # noqa: F401,F403

HEAD_R = 112  # radius of the stock face's head; accessories are sized around it


def stock_face(p, cx=150, cy=150, hair=HAIR, skin=SKIN):
    r = HEAD_R
    # hair behind the head
    p.ellipse(cx, cy - 6, r + 14, r + 10, hair)
    p.circle(cx - r + 2, cy + 6, 22, skin)  # ears
    p.circle(cx + r - 2, cy + 6, 22, skin)
    p.circle(cx, cy + 8, r - 4, skin)
    # bangs
    p.path(f"M {cx - r - 6} {cy + 4} C {cx - r} {cy - r - 20} {cx + r} {cy - r - 20} {cx + r + 6} {cy + 4} "
           f"C {cx + r - 20} {cy - 40} {cx + 30} {cy - 60} {cx + 10} {cy - 48} "
           f"C {cx - 10} {cy - 30} {cx - 50} {cy - 40} {cx - 62} {cy - 54} "
           f"C {cx - 80} {cy - 30} {cx - r + 10} {cy - 20} {cx - r - 6} {cy + 4} Z", hair)
    p.ellipse(cx - 30, cy - 70, 26, 8, "#FFFFFF30")
    # eyes with highlights
    for ex in (cx - 42, cx + 42):
        p.ellipse(ex, cy + 18, 15, 20, INK)
        p.circle(ex + 5, cy + 10, 6, WHITE)
        p.circle(ex - 5, cy + 26, 3, WHITE)
    p.path(f"M {cx - 64} {cy - 12} Q {cx - 44} {cy - 22} {cx - 24} {cy - 12}", "none", hair, 6)
    p.path(f"M {cx + 24} {cy - 12} Q {cx + 44} {cy - 22} {cx + 64} {cy - 12}", "none", hair, 6)
    # blush and smile
    p.ellipse(cx - 66, cy + 50, 20, 11, "#FF9FB680")
    p.ellipse(cx + 66, cy + 50, 20, 11, "#FF9FB680")
    p.path(f"M {cx - 26} {cy + 56} Q {cx} {cy + 86} {cx + 26} {cy + 56} Q {cx} {cy + 66} {cx - 26} {cy + 56} Z",
           "#E86A6A", "#C9505A", 4)
    p.ellipse(cx, cy + 72, 10, 5, "#FFB3B3")


class Outfit:
    def __init__(self, top, bottom=None, kind="tee", accent=WHITE, pattern=None, skirt=False, sleeves="short",
                 shoes=INK, legs=SKIN):
        self.top, self.bottom, self.kind, self.accent = top, bottom or top, kind, accent
        self.pattern, self.skirt, self.sleeves, self.shoes, self.legs = pattern, skirt, sleeves, shoes, legs


def body(p, cx, ny, s, o):
    """A chibi body whose neck starts at (cx, ny), scale s (1.0 = shoulders 150 wide)."""
    def X(v):
        return cx + v * s

    def Y(v):
        return ny + v * s

    line = "#00000018"
    # legs and shoes
    leg_top, leg_bot = 200, 312
    for side in (-1, 1):
        lx = 34 * side
        p.rrect(X(lx - 17), Y(leg_top - 10), X(lx + 17), Y(leg_bot), 12 * s, o.legs)
        p.ellipse(X(lx + 6 * side), Y(leg_bot + 4), 28 * s, 15 * s, o.shoes)
        p.ellipse(X(lx + 2 * side), Y(leg_bot - 2), 12 * s, 4 * s, "#FFFFFF40")
    # bottoms
    if o.skirt:
        p.path(f"M {X(-70)} {Y(150)} L {X(70)} {Y(150)} L {X(112)} {Y(262)} Q {X(0)} {Y(284)} {X(-112)} {Y(262)} Z",
               o.bottom, line, 2)
        for i in range(-3, 4):
            p.line(X(i * 24), Y(168), X(i * 34), Y(262), "#00000014", 3 * s)
    else:
        p.path(f"M {X(-72)} {Y(150)} L {X(72)} {Y(150)} L {X(76)} {Y(240)} L {X(4)} {Y(240)} L {X(0)} {Y(200)} "
               f"L {X(-4)} {Y(240)} L {X(-76)} {Y(240)} Z", o.bottom, line, 2)
    # arms (behind the torso edges) with hands
    long_sleeve = o.sleeves == "long"
    for side in (-1, 1):
        sx = 70 * side
        hx, hy = X(112 * side), Y(176)
        p.path(f"M {X(sx - 10 * side)} {Y(28)} Q {X(118 * side)} {Y(60)} {hx} {hy - 14 * s}", "none",
               o.top if long_sleeve else SKIN, 36 * s)
        if not long_sleeve:
            p.path(f"M {X(sx - 10 * side)} {Y(28)} Q {X(102 * side)} {Y(44)} {X(108 * side)} {Y(84)}", "none", o.top, 40 * s)
        p.circle(hx, hy, 19 * s, SKIN, SKIN_SHADE, 2)
    # neck and torso
    p.rrect(X(-20), Y(-24), X(20), Y(30), 10 * s, SKIN_SHADE)
    torso = (f"M {X(-40)} {Y(14)} C {X(-70)} {Y(16)} {X(-80)} {Y(30)} {X(-80)} {Y(60)} L {X(-74)} {Y(172)} "
             f"Q {X(0)} {Y(184)} {X(74)} {Y(172)} L {X(80)} {Y(60)} C {X(80)} {Y(30)} {X(70)} {Y(16)} {X(40)} {Y(14)} "
             f"Q {X(0)} {Y(40)} {X(-40)} {Y(14)} Z")
    p.path(torso, o.top, line, 2)
    if o.pattern == "stripes":
        for i in range(5):
            p.path(f"M {X(-79)} {Y(64 + i * 24)} L {X(79)} {Y(64 + i * 24)}", "none", o.accent + "AA", 9 * s)
    elif o.pattern == "dots":
        for i, (dx, dy) in enumerate(((-44, 70), (10, 60), (50, 96), (-20, 110), (30, 146), (-54, 150), (58, 40))):
            p.circle(X(dx), Y(dy), 8 * s, o.accent + "CC")
    elif o.pattern == "hearts":
        import icons
        for dx, dy in ((-40, 84), (30, 70), (-8, 130), (48, 140)):
            icons.heart(p, X(dx), Y(dy), 26 * s, o.accent + "DD")
    # collars and details by kind
    if o.kind == "sailor":
        p.path(f"M {X(-58)} {Y(18)} L {X(0)} {Y(96)} L {X(58)} {Y(18)} L {X(36)} {Y(12)} L {X(0)} {Y(60)} L {X(-36)} {Y(12)} Z",
               o.accent, line, 2)
        p.path(f"M {X(-14)} {Y(88)} L {X(0)} {Y(100)} L {X(14)} {Y(88)} L {X(22)} {Y(120)} L {X(0)} {Y(108)} "
               f"L {X(-22)} {Y(120)} Z", PINK)
    elif o.kind == "shirt":
        p.path(f"M {X(-30)} {Y(14)} L {X(0)} {Y(42)} L {X(30)} {Y(14)} L {X(22)} {Y(50)} L {X(0)} {Y(42)} L {X(-22)} {Y(50)} Z",
               WHITE, line, 2)
        p.path(f"M {X(-9)} {Y(44)} L {X(9)} {Y(44)} L {X(14)} {Y(130)} L {X(0)} {Y(146)} L {X(-14)} {Y(130)} Z", o.accent)
    elif o.kind == "blazer":
        p.path(f"M {X(-30)} {Y(16)} L {X(0)} {Y(110)} L {X(30)} {Y(16)} Z", WHITE)
        p.path(f"M {X(-8)} {Y(36)} L {X(8)} {Y(36)} L {X(11)} {Y(100)} L {X(0)} {Y(112)} L {X(-11)} {Y(100)} Z", o.accent)
        p.path(f"M {X(-30)} {Y(16)} L {X(-6)} {Y(120)} L {X(-44)} {Y(60)} Z", "#00000022")
        p.path(f"M {X(30)} {Y(16)} L {X(6)} {Y(120)} L {X(44)} {Y(60)} Z", "#00000022")
        p.circle(X(-4), Y(140), 5 * s, BUTTER_DARK)
        p.circle(X(-4), Y(160), 5 * s, BUTTER_DARK)
    elif o.kind == "overall":
        p.rrect(X(-46), Y(80), X(46), Y(178), 14 * s, o.accent, line, 2)
        p.line(X(-40), Y(84), X(-46), Y(20), o.accent, 12 * s)
        p.line(X(40), Y(84), X(46), Y(20), o.accent, 12 * s)
        p.rrect(X(-20), Y(104), X(20), Y(136), 6 * s, "#FFFFFF40")
        p.circle(X(-36), Y(88), 5 * s, BUTTER)
        p.circle(X(36), Y(88), 5 * s, BUTTER)
    elif o.kind == "coat":
        p.line(X(0), Y(40), X(0), Y(176), "#00000025", 4 * s)
        for yy in (70, 110, 150):
            p.circle(X(-16), Y(yy), 6 * s, o.accent)
            p.circle(X(16), Y(yy), 6 * s, o.accent)
        p.path(f"M {X(-80)} {Y(60)} L {X(-74)} {Y(172)} L {X(-60)} {Y(172)} L {X(-66)} {Y(60)} Z", o.accent + "66")
        p.path(f"M {X(80)} {Y(60)} L {X(74)} {Y(172)} L {X(60)} {Y(172)} L {X(66)} {Y(60)} Z", o.accent + "66")
    elif o.kind == "dress":
        p.path(f"M {X(-76)} {Y(150)} L {X(76)} {Y(150)} L {X(120)} {Y(268)} Q {X(0)} {Y(292)} {X(-120)} {Y(268)} Z",
               o.top, line, 2)
        p.path(f"M {X(-76)} {Y(150)} Q {X(0)} {Y(166)} {X(76)} {Y(150)} L {X(78)} {Y(132)} Q {X(0)} {Y(148)} {X(-78)} {Y(132)} Z",
               o.accent)
        for i in range(-4, 5):
            p.circle(X(i * 26), Y(276 - abs(i) * 3), 8 * s, o.accent + "CC")
        import icons
        icons.bow(p, X(0), Y(140), 40 * s, o.accent)
    elif o.kind == "tux":
        p.path(f"M {X(-26)} {Y(16)} L {X(0)} {Y(150)} L {X(26)} {Y(16)} Z", WHITE)
        import icons
        icons.bow(p, X(0), Y(36), 40 * s, o.accent)
        p.circle(X(0), Y(80), 4 * s, INK)
        p.circle(X(0), Y(104), 4 * s, INK)
    elif o.kind == "swim":
        p.path(f"M {X(-74)} {Y(120)} Q {X(0)} {Y(136)} {X(74)} {Y(120)} L {X(74)} {Y(172)} Q {X(0)} {Y(184)} {X(-74)} {Y(172)} Z",
               o.accent + "88")
        for i in range(-2, 3):
            p.circle(X(i * 28), Y(70), 7 * s, o.accent)
    elif o.kind == "hanbok":
        p.path(f"M {X(-40)} {Y(14)} L {X(10)} {Y(80)} L {X(40)} {Y(14)}", "none", WHITE, 10 * s)
        p.path(f"M {X(6)} {Y(80)} Q {X(30)} {Y(120)} {X(14)} {Y(176)}", "none", o.accent, 10 * s)
        p.path(f"M {X(6)} {Y(80)} Q {X(-10)} {Y(130)} {X(-6)} {Y(176)}", "none", o.accent, 10 * s)
        for side in (-1, 1):
            for k, col in enumerate((PINK, BUTTER, MINT, SKY, LAVENDER)):
                p.line(X(side * (82 + 6)), Y(96 + k * 14), X(side * (112 + 6)), Y(110 + k * 14), col, 10 * s)
    elif o.kind == "tee":
        p.path(f"M {X(-26)} {Y(16)} Q {X(0)} {Y(44)} {X(26)} {Y(16)}", "none", o.accent, 6 * s)
    elif o.kind == "hoodie":
        p.rrect(X(-40), Y(112), X(40), Y(156), 14 * s, "#00000015")
        p.line(X(-14), Y(24), X(-18), Y(80), WHITE, 5 * s)
        p.line(X(14), Y(24), X(18), Y(80), WHITE, 5 * s)
        p.circle(X(-18), Y(84), 6 * s, WHITE)
        p.circle(X(18), Y(84), 6 * s, WHITE)
    elif o.kind == "pajama":
        for yy in (56, 96, 136):
            p.circle(X(0), Y(yy), 6 * s, o.accent)
        p.path(f"M {X(-30)} {Y(16)} L {X(0)} {Y(46)} L {X(30)} {Y(16)}", "none", o.accent, 8 * s)


# --- head accessories: each returns (front ops, back ops) drawn into two separate Pics ----------


def hood(front, back, cx, cy, colour, ear="bear", inner=None):
    r = HEAD_R
    inner = inner or colour
    if ear == "bear":
        for side in (-1, 1):
            back.circle(cx + side * 100, cy - 104, 42, colour)
            back.circle(cx + side * 100, cy - 104, 22, PINK_LIGHT)
    elif ear == "cat":
        for side in (-1, 1):
            back.poly([(cx + side * 40, cy - 130), (cx + side * 128, cy - 170), (cx + side * 120, cy - 60)], colour, colour, 18)
            back.poly([(cx + side * 62, cy - 126), (cx + side * 112, cy - 150), (cx + side * 108, cy - 86)], PINK_LIGHT)
    elif ear == "bunny":
        for side in (-1, 1):
            back.ellipse(cx + side * 56, cy - 200, 34, 92, colour)
            back.ellipse(cx + side * 56, cy - 196, 16, 70, PINK_LIGHT)
    back.circle(cx, cy + 4, r + 38, colour)
    back.circle(cx, cy + 8, r + 14, "#00000020")
    front.path(f"M {cx - r - 30} {cy + 90} C {cx - r - 46} {cy - r - 50} {cx + r + 46} {cy - r - 50} {cx + r + 30} {cy + 90} "
               f"C {cx + r + 10} {cy + 40} {cx + r + 12} {cy - r + 10} {cx} {cy - r - 12} "
               f"C {cx - r - 12} {cy - r + 10} {cx - r - 10} {cy + 40} {cx - r - 30} {cy + 90} Z", inner, "#00000018", 2)


def scarf(front, back, cx, cy, colour, accent):
    chin = cy + HEAD_R
    back.path(f"M {cx - 86} {chin + 8} Q {cx} {chin + 56} {cx + 86} {chin + 8} L {cx + 90} {chin + 44} "
              f"Q {cx} {chin + 90} {cx - 90} {chin + 44} Z", colour, "#00000018", 2)
    front.path(f"M {cx - 70} {chin + 20} Q {cx} {chin + 62} {cx + 70} {chin + 20} L {cx + 74} {chin + 52} "
               f"Q {cx} {chin + 96} {cx - 74} {chin + 52} Z", colour, "#00000018", 2)
    front.rrect(cx + 22, chin + 44, cx + 64, chin + 160, 14, colour, "#00000018", 2)
    for k in range(4):
        front.line(cx + 26, chin + 70 + k * 22, cx + 60, chin + 70 + k * 22, accent, 7)
    for k in range(4):
        front.line(cx + 28 + k * 10, chin + 160, cx + 28 + k * 10, chin + 176, colour, 6)


def witch_hat(front, back, cx, cy, colour, band):
    top = cy - HEAD_R
    back.ellipse(cx, top + 40, 170, 40, colour, "#00000020", 2, 180, 360)
    front.ellipse(cx, top + 40, 170, 40, colour, "#00000020", 2, 0, 180)
    front.path(f"M {cx - 96} {top + 40} Q {cx - 40} {top - 110} {cx + 30} {top - 170} Q {cx + 10} {top - 90} "
               f"{cx + 96} {top + 40} Q {cx} {top + 58} {cx - 96} {top + 40} Z", colour, "#00000020", 2)
    front.path(f"M {cx - 90} {top + 22} Q {cx} {top + 40} {cx + 90} {top + 22} L {cx + 86} {top - 2} "
               f"Q {cx} {top + 16} {cx - 80} {top - 2} Z", band)
    import icons
    icons.star(front, cx + 40, top + 4, 34, BUTTER)


def pigtails(front, back, cx, cy, colour, ribbon):
    r = HEAD_R
    for side in (-1, 1):
        back.ellipse(cx + side * (r + 30), cy + 70, 44, 110, colour)
        back.ellipse(cx + side * (r + 22), cy + 40, 30, 60, "#FFFFFF18")
    back.ellipse(cx, cy - 10, r + 18, r + 12, colour)
    front.path(f"M {cx - r - 10} {cy - 10} C {cx - r} {cy - r - 34} {cx + r} {cy - r - 34} {cx + r + 10} {cy - 10} "
               f"C {cx + r - 24} {cy - 58} {cx + 40} {cy - 76} {cx + 20} {cy - 64} "
               f"C {cx} {cy - 50} {cx - 40} {cy - 58} {cx - 56} {cy - 72} "
               f"C {cx - 76} {cy - 52} {cx - r + 8} {cy - 40} {cx - r - 10} {cy - 10} Z", colour)
    import icons
    for side in (-1, 1):
        icons.bow(front, cx + side * (r + 12), cy - 34, 58, ribbon)


def night_cap(front, back, cx, cy, colour, accent):
    top = cy - HEAD_R
    back.path(f"M {cx + 60} {top + 10} Q {cx + 170} {top - 20} {cx + 190} {top + 120}", "none", colour, 44)
    back.circle(cx + 192, top + 140, 26, WHITE)
    front.path(f"M {cx - 112} {top + 60} C {cx - 110} {top - 70} {cx + 100} {top - 80} {cx + 118} {top + 50} Z", colour,
               "#00000018", 2)
    front.rrect(cx - 124, top + 40, cx + 124, top + 76, 18, WHITE)
    for k in range(5):
        front.circle(cx - 60 + k * 34, top - 4 + (k % 2) * 16, 8, accent)


def crown(front, cx, cy):
    top = cy - HEAD_R
    pts = [(cx - 78, top + 20), (cx - 84, top - 60), (cx - 42, top - 22), (cx, top - 82), (cx + 42, top - 22),
           (cx + 84, top - 60), (cx + 78, top + 20)]
    front.poly(pts, BUTTER, BUTTER_DARK, 5)
    for x, col in ((cx - 40, PINK), (cx, SKY), (cx + 40, MINT)):
        front.circle(x, top + 2, 10, col)


def flower_crown(front, back, cx, cy):
    top = cy - HEAD_R
    back.path(f"M {cx - 118} {top + 50} Q {cx} {top - 40} {cx + 118} {top + 50}", "none", MINT_DARK, 8)
    cols = [PINK, BUTTER, LAVENDER, PEACH, SKY, PINK, BUTTER]
    for i, col in enumerate(cols):
        a = math.pi * (0.12 + 0.76 * i / (len(cols) - 1))
        x, y = cx - math.cos(a) * 122, top + 56 - math.sin(a) * 74
        for k in range(5):
            b = k * 2 * math.pi / 5
            front.circle(x + math.cos(b) * 11, y + math.sin(b) * 11, 10, col)
        front.circle(x, y, 7, WHITE)


def bunny_band(front, back, cx, cy, colour):
    top = cy - HEAD_R
    for side in (-1, 1):
        front.ellipse(cx + side * 50, top - 70, 30, 84, colour, "#00000015", 2)
        front.ellipse(cx + side * 50, top - 66, 14, 62, PINK_LIGHT)
    front.path(f"M {cx - 112} {top + 60} Q {cx} {top - 40} {cx + 112} {top + 60}", "none", colour, 16)
