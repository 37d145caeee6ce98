"""What the sticker packages hold: body sets per face count, head accessories, props and the
decoration stickers, for the default archives and for the sample shop."""

import figures as fg
import icons as ic
import props as pr
from draw import *  # noqa: F401,F403
from packages import FACE_PLACES, Package

FONT = {"ko": BOLD_BY_LANG["ko"], "en": ROUND_BOLD}
TEXT = {
    "class": {"ko": "우리반 최고!", "en": "Best Class!"},
    "party": {"ko": "축하해!", "en": "Congrats!"},
    "love": {"ko": "사랑해", "en": "Love you"},
    "hi": {"ko": "안녕!", "en": "Hi!"},
    "bday": {"ko": "생일 축하해", "en": "Happy B-day"},
    "best": {"ko": "최고야!", "en": "The best!"},
    "snow": {"ko": "메리 크리스마스", "en": "Merry X-mas"},
    "summer": {"ko": "여름이다!", "en": "Summer!"},
}


def t(key, lang):
    return TEXT[key]["ko" if lang == "ko" else "en"]


def f(lang):
    return FONT["ko" if lang == "ko" else "en"]


SCALE = {1: 1.2, 2: 1.1, 3: 0.85}


def people(b, outfits, scales=None):
    """Bodies for every face slot of the set, drawn back row first."""
    p = b.layer(0)
    places = FACE_PLACES[b.faces]
    order = sorted(range(len(places)), key=lambda i: places[i][1])
    for i in order:
        cx, cy = places[i]
        s = (scales or {}).get(i, SCALE.get(b.faces, 1.0))
        fg.body(p, cx, cy + fg.HEAD_R + 8, s, outfits[i % len(outfits)])
    return p


# --- outfits ------------------------------------------------------------------------------------
SAILOR = fg.Outfit(SKY, LAVENDER, "sailor", WHITE, skirt=True)
BLAZER = fg.Outfit("#6D7FB8", "#8A8FA8", "blazer", PINK, sleeves="long")
BLAZER_SKIRT = fg.Outfit("#6D7FB8", "#C98FA8", "blazer", PINK, skirt=True, sleeves="long")
PAJAMA_PINK = fg.Outfit(PINK_LIGHT, PINK_LIGHT, "pajama", PINK, pattern="hearts", sleeves="long")
PAJAMA_SKY = fg.Outfit(SKY_LIGHT, SKY_LIGHT, "pajama", SKY_DARK, pattern="dots", sleeves="long")
SWIM_PINK = fg.Outfit(PINK, PINK, "swim", WHITE, skirt=True, shoes=PEACH)
SWIM_MINT = fg.Outfit(MINT, SKY, "tee", WHITE, pattern="stripes", shoes=SKY_DARK)
SWIM_SUN = fg.Outfit(BUTTER, PEACH, "swim", WHITE, shoes=MINT_DARK)
COAT_RED = fg.Outfit("#F28B82", "#8A8FA8", "coat", WHITE, sleeves="long")
COAT_MINT = fg.Outfit(MINT, "#8A8FA8", "coat", WHITE, sleeves="long")
COAT_CREAM = fg.Outfit("#F3E3C8", "#A58C76", "coat", "#A58C76", sleeves="long")
DRESS_LAV = fg.Outfit(LAVENDER, LAVENDER, "dress", WHITE)
DRESS_PINK = fg.Outfit(PINK, PINK, "dress", BUTTER)
TUX = fg.Outfit("#4E4A66", "#4E4A66", "tux", PINK, sleeves="long")
HOODIE_BEAR = fg.Outfit("#C99B7A", "#A57D60", "hoodie", WHITE, sleeves="long")
HOODIE_CAT = fg.Outfit(GREY, "#A9A0A6", "hoodie", WHITE, sleeves="long")
HOODIE_BUNNY = fg.Outfit(WHITE, PINK_LIGHT, "hoodie", PINK, sleeves="long")
TEE_STRIPES = fg.Outfit(WHITE, SKY_DARK, "tee", PINK, pattern="stripes")
OVERALL = fg.Outfit(BUTTER, SKY_DARK, "overall", SKY_DARK)
HANBOK = fg.Outfit(BUTTER, PINK, "hanbok", PINK, skirt=True, sleeves="long")
HANBOK_BLUE = fg.Outfit(MINT_LIGHT, SKY_DARK, "hanbok", SKY_DARK, sleeves="long")


def head(b, i=0):
    return FACE_PLACES[b.faces][i]


# --- body sets ----------------------------------------------------------------------------------

def school_1(b, lang):
    people(b, [SAILOR])
    front, back = b.pair()
    fg.pigtails(front, back, *head(b), HAIR, PINK)


def school_2(b, lang):
    people(b, [BLAZER, BLAZER_SKIRT])
    front, back = b.pair()
    fg.scarf(front, back, *head(b, 1), PINK, WHITE)


def school_3(b, lang):
    people(b, [BLAZER_SKIRT, SAILOR, BLAZER])
    pr.sign(b.layer(4, "sign"), 430, 640, 360, 90, t("class", lang), f(lang), BUTTER, INK, 44)


def school_4(b, lang):
    people(b, [SAILOR, BLAZER, BLAZER_SKIRT, SAILOR], {0: 1.05, 1: 1.05, 2: 0.95, 3: 0.95})
    pr.sign(b.layer(4, "sign"), 430, 380, 200, 70, t("class", lang), f(lang), MINT_LIGHT, INK, 28)


def pajama_1(b, lang):
    people(b, [PAJAMA_PINK])
    front, back = b.pair()
    fg.night_cap(front, back, *head(b), SKY, BUTTER)
    star = b.layer(6, "star")
    ic.star(star, 650, 120, 80, BUTTER)


def pajama_2(b, lang):
    people(b, [PAJAMA_SKY, PAJAMA_PINK])
    front, back = b.pair()
    fg.night_cap(front, back, *head(b, 0), LAVENDER, WHITE)
    moon = b.layer(7, "moon")
    moon.circle(430, 140, 70, BUTTER)
    moon.circle(460, 120, 64, WHITE)


def beach_1(b, lang):
    people(b, [SWIM_PINK])
    pr.float_ring(b.layer(4, "ring"), 430, 520, PEACH)
    front, back = b.pair()
    fg.flower_crown(front, back, *head(b))


def beach_2(b, lang):
    people(b, [SWIM_MINT, SWIM_PINK])
    pr.float_ring(b.layer(4, "ring"), 630, 520, MINT)
    pr.sign(b.layer(5, "sign"), 430, 170, 190, 64, t("summer", lang), f(lang), SKY_LIGHT, SKY_DARK, 28)


def beach_3(b, lang):
    people(b, [SWIM_SUN, SWIM_MINT, SWIM_PINK])
    pr.balloon(b.layer(5, "ball"), 90, 110, PINK)


def winter_1(b, lang):
    people(b, [COAT_RED])
    front, back = b.pair()
    fg.scarf(front, back, *head(b), MINT, WHITE)


def winter_2(b, lang):
    people(b, [COAT_MINT, COAT_CREAM])
    front, back = b.pair()
    fg.scarf(front, back, *head(b, 0), PINK, WHITE)
    snow = b.layer(6, "snow")
    for x, y, r in ((80, 80, 10), (720, 130, 12), (400, 60, 8), (90, 400, 9), (730, 420, 11)):
        snow.circle(x, y, r, SKY_LIGHT, SKY, 3)


def winter_4(b, lang):
    people(b, [COAT_RED, COAT_MINT, COAT_CREAM, COAT_RED], {0: 1.05, 1: 1.05, 2: 1.0, 3: 1.0})
    pr.sign(b.layer(4, "sign"), 430, 300, 230, 70, t("snow", lang), f(lang), "#F28B82", WHITE, 26)


def party_1(b, lang):
    people(b, [DRESS_LAV])
    front, back = b.pair()
    fg.witch_hat(front, back, *head(b), "#6C6AB8", PEACH)


def party_2(b, lang):
    people(b, [TUX, DRESS_PINK])
    pr.heart_balloon(b.layer(5, "balloon"), 430, 110, PINK)
    front, back = b.pair()
    fg.flower_crown(front, back, *head(b, 1))


def party_3(b, lang):
    people(b, [DRESS_PINK, TUX, DRESS_LAV])
    pr.sign(b.layer(4, "sign"), 430, 640, 300, 90, t("party", lang), f(lang), PINK, WHITE, 46)
    balls = b.layer(5, "balloons")
    pr.balloon(balls, 80, 120, BUTTER, (120, 420))
    pr.balloon(balls, 730, 110, SKY, (700, 420))


def animal_bear(b, lang):
    people(b, [HOODIE_BEAR])
    front, back = b.pair()
    fg.hood(front, back, *head(b), "#C99B7A", "bear")


def animal_cat(b, lang):
    people(b, [HOODIE_CAT])
    front, back = b.pair()
    fg.hood(front, back, *head(b), GREY, "cat")
    pr.puppy(b.layer(2, "pet"), 640, 640)


def animal_2(b, lang):
    people(b, [HOODIE_BUNNY, HOODIE_BEAR])
    front, back = b.pair()
    fg.hood(front, back, *head(b, 0), WHITE, "bunny")
    # Category 6, not 3: the canvas pairs the last category-3 part it lists with the back part,
    # so a second head-wear part would leave the hood's back following whichever came last.
    ears = b.layer(6, "ears")
    fg.bunny_band(ears, ears, *head(b, 1), "#C99B7A")


def animal_4(b, lang):
    people(b, [HOODIE_BEAR, HOODIE_CAT, HOODIE_BUNNY, OVERALL], {0: 1.05, 1: 1.05, 2: 1.0, 3: 1.0})
    front, back = b.pair()
    fg.hood(front, back, *head(b, 0), "#C99B7A", "bear")


def hanbok_1(b, lang):
    people(b, [HANBOK])
    front, back = b.pair()
    fg.pigtails(front, back, *head(b), "#3E2A24", PINK)


def hanbok_2(b, lang):
    people(b, [HANBOK_BLUE, HANBOK])
    pr.sign(b.layer(4, "sign"), 430, 660, 260, 80, t("best", lang), f(lang), BUTTER, INK, 40)


def tee_1(b, lang):
    people(b, [TEE_STRIPES])
    crown = b.layer(3, "crown")
    fg.crown(crown, *head(b))


def tee_2(b, lang):
    people(b, [OVERALL, TEE_STRIPES])
    pr.puppy(b.layer(2, "pet"), 430, 660)


def tee_3(b, lang):
    people(b, [OVERALL, TEE_STRIPES, SWIM_MINT])
    front, back = b.pair()
    fg.night_cap(front, back, *head(b, 1), PINK, WHITE)


# --- decoration stickers: fn(lang) -> [(prefix, category, Pic or frames, x, y)] ---------------
# Positions are laid out for the single-face body (head centred at (430, 200) from the top).

def canvas(draw):
    p = Pic(800, 800)
    draw(p)
    return p


HX, HY = FACE_PLACES[1][0]  # head centre of the single-face layout


def deco_crown(lang):
    return [("", 3, canvas(lambda p: fg.crown(p, HX, HY)), None)]


def deco_bunny(lang):
    return [("", 3, canvas(lambda p: fg.bunny_band(p, p, HX, HY, WHITE)), None)]


def deco_cat_ears(lang):
    def draw(p):
        top = HY - fg.HEAD_R
        for side in (-1, 1):
            p.poly([(HX + side * 40, top + 10), (HX + side * 112, top - 80), (HX + side * 118, top + 30)],
                   "#7A6A70", "#7A6A70", 16)
            p.poly([(HX + side * 60, top + 6), (HX + side * 102, top - 48), (HX + side * 106, top + 14)], PINK_LIGHT)
        p.path(f"M {HX - 112} {top + 56} Q {HX} {top - 40} {HX + 112} {top + 56}", "none", "#7A6A70", 16)
    return [("", 3, canvas(draw), None)]


def deco_witch(lang):
    front, back = Pic(800, 800), Pic(800, 800)
    fg.witch_hat(front, back, HX, HY, "#6C6AB8", PINK)
    return [("f", 3, front, None), ("b", 1, back, None)]


def deco_flower(lang):
    front, back = Pic(800, 800), Pic(800, 800)
    fg.flower_crown(front, back, HX, HY)
    return [("f", 3, front, None), ("b", 1, back, None)]


def deco_sunglasses(lang):
    def draw(p):
        for x in (HX - 60, HX + 60):
            p.rrect(x - 54, HY - 14, x + 54, HY + 50, 26, "#4E4A66DD", INK, 4)
            p.ellipse(x - 20, HY + 4, 16, 8, "#FFFFFF55")
        p.path(f"M {HX - 8} {HY + 8} Q {HX} {HY - 2} {HX + 8} {HY + 8}", "none", INK, 6)
    return [("", 3, canvas(draw), None)]


def deco_heart_balloon(lang):
    return [("", 5, canvas(lambda p: pr.heart_balloon(p, 680, 130, PINK)), None)]


def deco_rainbow(lang):
    def draw(p):
        for k, col in enumerate((PINK, PEACH, BUTTER, MINT, SKY, LAVENDER)):
            r = 320 - k * 22
            p.ellipse(430, 360, r, r, "none", col, 22, 180, 360)
        for x in (120, 680):
            for k in range(3):
                p.circle(x - 26 + k * 26, 356 - (k % 2) * 14, 30, WHITE)
    return [("", 5, canvas(draw), None)]


def deco_balloons(lang):
    frames = []
    for k in range(3):
        p = Pic(800, 800)
        dy = (0, -10, -5)[k]
        pr.balloon(p, 110, 140 + dy, PINK, (150, 390))
        pr.balloon(p, 190, 170 - dy, SKY, (150, 390))
        frames.append(p)
    return [("", 5, frames, None)]


def deco_hearts(lang):
    def draw(p):
        ic.heart(p, 620, 100, 100, PINK)
        ic.heart(p, 710, 80, 60, PEACH)
        ic.heart(p, 690, 160, 44, LAVENDER)
    return [("", 6, canvas(draw), None)]


def deco_stars(lang):
    frames = []
    for k in range(3):
        p = Pic(800, 800)
        for i, (x, y, s) in enumerate(((130, 90, 70), (220, 80, 44), (190, 170, 56))):
            grow = 1.0 + 0.3 * ((i + k) % 3 == 0)
            ic.star(p, x, y, s * grow, (BUTTER, BUTTER_DARK, "#FFD966")[(i + k) % 3])
        frames.append(p)
    return [("", 6, frames, None)]


def deco_confetti(lang):
    frames = []
    for k in range(3):
        p = Pic(800, 800)
        for i in range(18):
            x = (i * 67 + k * 23) % 300 + 250
            y = (i * 41 + k * 37) % 170 + 10
            col = (PINK, BUTTER_DARK, SKY, MINT, LAVENDER)[i % 5]
            if i % 2:
                p.circle(x, y, 7, col)
            else:
                p.rrect(x - 5, y - 9, x + 5, y + 9, 3, col)
        frames.append(p)
    return [("", 6, frames, None)]


def deco_bubble(key, w):
    def fn(lang):
        text = t(key, lang)
        return [("", 6, canvas(lambda p: pr.speech(p, 620, 380, w, 88, text, f(lang))), None)]
    return fn


def deco_blush(lang):
    def draw(p):
        for x in (HX - 66, HX + 66):
            p.ellipse(x, HY + 50, 30, 17, "#FF8FAB99")
            for k in range(3):
                p.line(x - 16 + k * 14, HY + 42, x - 21 + k * 14, HY + 58, "#FFFFFFAA", 4)
    return [("", 6, canvas(draw), None)]


def deco_floor(sky, ground, extra):
    def fn(lang):
        def draw(p):
            fl = Pic(800, 600)
            pr.floor(fl, 800, 600, sky, ground, extra)
            p.ops += ["push graphic-context", "translate 0,200"] + fl.ops + ["pop graphic-context"]
        # Category 7 is placed by its centre at y 300 from the bottom: keep the full 800 x 600 box.
        return [("", 7, canvas(draw), (0, 200, 800, 600))]
    return fn


def deco_shell(lang):
    def draw(p):
        p.path("M 560 700 Q 620 580 680 700 Z", PEACH_LIGHT, PEACH, 5)
        for k in range(5):
            p.line(620, 694, 570 + k * 25, 630 + abs(k - 2) * 8, PEACH, 4)
        ic.star(p, 730, 670, 70, PEACH)
    return [("", 6, canvas(draw), None)]


def deco_parasol(lang):
    def draw(p):
        p.line(150, 220, 150, 560, "#C9A27A", 10)
        p.path("M 10 230 Q 150 80 290 230 Z", PINK, WHITE, 4)
        for k in range(4):
            p.path(f"M {10 + k * 70} 230 Q {45 + k * 70} 200 {80 + k * 70} 230", WHITE)
    return [("", 5, canvas(draw), None)]


def deco_party_hat(lang):
    def draw(p):
        top = HY - fg.HEAD_R
        p.poly([(HX - 60, top + 20), (HX, top - 130), (HX + 60, top + 20)], SKY, WHITE, 4)
        for k in range(3):
            p.circle(HX - 20 + k * 20, top - 70 + k * 30, 8, BUTTER)
        p.circle(HX, top - 126, 16, PINK)
        p.ellipse(HX, top + 20, 66, 12, LAVENDER)
    return [("", 3, canvas(draw), None)]


# --- the packages --------------------------------------------------------------------------------

def deco_categories():
    """Category tab icons for admin/decomenu/3, 5, 6 and 7."""
    out = {}
    for cat, fn, colour in (("3", ic.crown, PINK), ("5", ic.gift, SKY_DARK), ("6", ic.heart, PEACH),
                            ("7", ic.mountain, MINT_DARK)):
        p = Pic(128, 100)
        p.rrect(14, 6, 114, 94, 26, WHITE)
        fn(p, 64, 50, 64, colour)
        out[cat] = p
    return out


def default_packages():
    """The packages of default.zip / default_en.zip, in archive order."""
    school = (Package("mellow", "school", 1).add_set(1, school_1).add_set(2, school_2).add_set(3, school_3)
              .add_set(4, school_4))
    pajama = Package("mellow", "pajama", 3).add_set(1, pajama_1).add_set(2, pajama_2)
    beach = (Package("sunny", "beach", 2).add_set(1, beach_1).add_set(2, beach_2).add_set(3, beach_3)
             .add_deco("glasses", 3, deco_sunglasses).add_deco("parasol", 5, deco_parasol)
             .add_deco("shell", 6, deco_shell).add_deco("sand", 7, deco_floor(SKY_LIGHT, "#FFE6B8", pr.beach_extra)))
    winter = Package("sunny", "winter", 0).add_set(1, winter_1).add_set(2, winter_2).add_set(4, winter_4)
    party = (Package("pranz", "party", 4).add_set(1, party_1).add_set(2, party_2).add_set(3, party_3)
             .add_deco("partyhat", 3, deco_party_hat).add_deco("balloons", 5, deco_balloons)
             .add_deco("confetti", 6, deco_confetti).add_deco("stage", 7, deco_floor(LAVENDER_LIGHT, "#E6C6F0", pr.stage_extra)))
    animal = (Package("tovel", "animal", 5).add_set(1, animal_bear).add_set(1, animal_cat, "icon_1")
              .add_set(2, animal_2).add_set(4, animal_4))
    churining = Package("pranz", "churining", 1)
    churining.icon_only = True
    sexy = Package("tovel", "sexygirl0", 3)
    sexy.icon_only = True
    tessun = Package("tessun", "_deco", 0)
    for key, cat, fn in (("crown", 3, deco_crown), ("bunny", 3, deco_bunny), ("catears", 3, deco_cat_ears),
                         ("witch", 3, deco_witch), ("flowers", 3, deco_flower),
                         ("heartballoon", 5, deco_heart_balloon), ("rainbow", 5, deco_rainbow),
                         ("hearts", 6, deco_hearts), ("stars", 6, deco_stars), ("blush", 6, deco_blush),
                         ("love", 6, deco_bubble("love", 240)), ("hi", 6, deco_bubble("hi", 180)),
                         ("bday", 6, deco_bubble("bday", 300)),
                         ("meadow", 7, deco_floor(SKY_LIGHT, "#BFE8B0", pr.meadow_extra)),
                         ("night", 7, deco_floor("#6C6AB8", "#4E4A66", pr.night_extra)),
                         ("snow", 7, deco_floor(SKY_LIGHT, WHITE, pr.snow_extra))):
        tessun.add_deco(key, cat, fn)
    return [school, pajama, beach, winter, party, animal, churining, sexy, tessun]


def shop_default_sets():
    """Contents of the two default packages as the shop delivers them (their "00" folders)."""
    churining = Package("pranz", "churining", 1).add_set(1, hanbok_1).add_set(2, hanbok_2)
    sexy = Package("tovel", "sexygirl0", 3).add_set(1, tee_1).add_set(2, tee_2).add_set(3, tee_3)
    return churining, sexy


OUTFITS_DEFAULT = fg.Outfit(PINK_LIGHT, SKY_DARK, "overall", SKY_DARK, pattern="dots")
