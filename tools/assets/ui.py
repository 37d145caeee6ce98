"""Interface pictures under assets/png/: bottom menu, item-menu tabs, shop parts, switches,
radios, generic panels, popups, buttons, sliders and tool buttons. Every picture is made at its
final size in design units (640-unit-wide screen)."""

import icons as ic
from draw import *  # noqa: F401,F403  (palette and Pic)

CATALOG = []  # (relative path, purpose) for docs/assets.md


def note(rel, purpose):
    CATALOG.append((rel, purpose))


def out(root, rel, pic, purpose):
    pic.save(f"{root}/{rel}")
    note(rel, purpose)


BOTTOM_W, BOTTOM_H = 128, 110
BOTTOM_ITEMS = [
    ("body", ic.tshirt, PINK, "body menu"),
    ("deco", ic.bow, LAVENDER_DARK, "decoration menu"),
    ("garally", ic.photo, SKY_DARK, "gallery of saved pictures"),
    ("shop", ic.bag, PEACH, "sticker shop"),
    ("save", ic.save, MINT_DARK, "save the picture"),
]


def bottom_menu(root):
    for name, fn, colour, what in BOTTOM_ITEMS:
        for state in ("normal", "push"):
            p = Pic(BOTTOM_W, BOTTOM_H)
            if state == "normal":
                p.rrect(10, 12, 118, 98, 26, WHITE)
                p.circle(64, 52, 30, colour + "30")
                fn(p, 64, 52, 40, colour)
            else:
                p.shadow(10, 12, 118, 98, 26, 0.18, 3)
                p.rrect(10, 12, 118, 98, 26, colour)
                fn(p, 64, 52, 40, WHITE)
            p.rrect(50, 84, 78, 89, 2.5, colour if state == "normal" else WHITE)
            out(root, f"png/btn_bottom_menu_{name}_{state}.png", p,
                f"bottom menu button, {what}, {'normal' if state == 'normal' else 'pushed'}")


def menu_tabs(root):
    # History tab icon: drawn at scale 0.7 inside a 90 x 71 tab.
    p = Pic(100, 88)
    p.circle(50, 44, 38, WHITE)
    p.circle(50, 44, 38, "none", PINK, 4)
    ic.clock(p, 50, 42, 44, PINK_DARK)
    ic.heart(p, 74, 66, 22, PINK)
    out(root, "png/up_my.png", p, "history tab icon of the item menus (shown at scale 0.7)")
    for rel, bg, fg, what in (("png/up_plus.png", MINT, WHITE, "normal"),
                              ("png/up_plus_down.png", MINT_DARK, MINT_LIGHT, "pressed/disabled")):
        p = Pic(128, 101)
        p.rrect(14, 10, 114, 91, 24, bg)
        ic.plus(p, 64, 50, 46, fg)
        out(root, rel, p, f"\"+\" tab of the item menus (opens the shop), {what}; scale 0.7 fills 90 x 71")
    p = Pic(80, 80)
    p.rrect(4, 4, 76, 76, 20, GREY_LIGHT)
    for i, a in enumerate((0.9, 0.6, 0.35)):
        p.circle(22 + i * 18, 40, 6, f"rgba(232,106,140,{a})")
    out(root, "png/loading.png", p, "placeholder shown by picture buttons while a picture loads")


SHOP_TABS = [
    ("single", "TOP", ic.crown, PINK),
    ("couple", "NEW", ic.sparkle, SKY_DARK),
    ("event", "EVENT", ic.gift, PEACH),
    ("deco", "DECO", ic.bow, LAVENDER_DARK),
]


def shop(root):
    # Every language sees these pictures: the tabs carry a picture and no word.
    for key, label, fn, colour in SHOP_TABS:
        selected = "png/menu_shop_single.png" if key == "single" else f"png/menu_shop_{key}_push.png"
        for rel, sel in ((selected, True), (f"png/menu_shop_{key}_normal.png", False)):
            p = Pic(160, 84)
            if sel:
                p.rect(0, 0, 160, 84, WHITE)
                p.rrect(22, 74, 138, 84, 5, colour)
                fn(p, 80, 38, 46, colour)
            else:
                p.rect(0, 0, 160, 84, GREY_LIGHT)
                p.rect(0, 82, 160, 84, GREY)
                fn(p, 80, 38, 46, INK_SOFT)
            out(root, rel, p, f"shop tab \"{label}\" (its picture only), {'selected' if sel else 'not selected'}")
    for state, bg in (("normal", WHITE), ("push", PINK_LIGHT)):
        p = Pic(640, 165)
        p.rect(0, 0, 640, 165, bg)
        p.rrect(10, 2, 170, 162, 22, GREY_LIGHT if state == "normal" else WHITE)
        p.circle(600, 82, 22, PINK_LIGHT if state == "normal" else WHITE)
        ic.chevron(p, 601, 82, 30, PINK_DARK)
        out(root, f"png/btn_shop_bar_{state}.png", p,
            f"shop list row button (640 x 165; icon at (10, 2), texts at x 180), {state}")
    p = Pic(640, 2)
    p.rect(0, 0, 640, 2, GREY)
    out(root, "png/img_line.png", p, "divider under a shop list row")
    for rel, glyph, colour, what in (("png/img_flag_new.png", ic.sparkle, PINK, "new, a sparkle"),
                                     ("png/img_flag_recommand.png", ic.crown, MINT_DARK, "recommended, a crown")):
        p = Pic(76, 30)
        p.path("M 0 0 L 76 0 L 66 15 L 76 30 L 0 30 Z", colour)
        glyph(p, 32, 15, 22, WHITE)
        out(root, rel, p, f"corner flag of a shop row, {what} (placed at (10, 134))")
    for rel, bg, fg, glyph, what in (
            ("png/btn_download_normal.png", PINK, WHITE, ic.save, "download button, normal"),
            ("png/btn_download_push.png", PINK_DARK, PINK_LIGHT, ic.save, "download button, pressed"),
            ("png/btn_buy_full.png", "#9FC9BE", WHITE, ic.check, "download button once the package is installed")):
        p = Pic(300, 84)
        p.shadow(4, 4, 296, 76, 38, 0.15, 4)
        p.rrect(4, 4, 296, 76, 36, bg)
        glyph(p, 44, 40, 36, fg)
        out(root, rel, p, what + " (caption label drawn over it, white text)")
    p = Pic(500, 28)
    p.rrect(0, 0, 500, 28, 14, GREY_LIGHT)
    out(root, "png/progress_bg.png", p, "download progress bar, track")
    p = Pic(500, 28)
    p.rrect(0, 0, 500, 28, 14, MINT)
    p.rrect(8, 4, 492, 10, 3, "#FFFFFF55")
    out(root, "png/progress_bar.png", p, "download progress bar, fill")


def switches(root):
    for state in ("on", "off"):
        p = Pic(120, 64)
        on = state == "on"
        p.rrect(4, 8, 116, 56, 24, MINT if on else GREY)
        p.shadow(0, 0, 0, 0, 0, 0)  # keeps op count stable
        cx = 90 if on else 30
        p.circle(cx, 34, 24, "rgba(90,60,80,0.15)")
        p.circle(cx, 32, 22, WHITE)
        if on:
            ic.check(p, cx, 32, 24, MINT_DARK)
        out(root, f"png/switch_setting_{state}.png", p, f"option switch (floating button), {state}")
    p = Pic(52, 52)
    p.circle(26, 26, 21, WHITE, GREY, 4)
    out(root, "png/language_but_check.png", p, "language radio, not selected")
    p = Pic(52, 52)
    p.circle(26, 26, 21, WHITE, PINK, 4)
    p.circle(26, 26, 12, PINK)
    out(root, "png/language_but_check_c.png", p, "language radio, selected")


def generic(root):
    p = Pic(640, 1136)
    p.raw("fill '#FFF7F2' rectangle 0,0 640,1136")
    for i in range(0, 9):
        for j in range(0, 15):
            x, y = 40 + i * 72 + (36 if j % 2 else 0), 40 + j * 80
            p.circle(x, y, 3, "#FFE4EC")
    out(root, "png/bg_screen.png", p, "full-screen background of every screen (640 x 1136)")
    p = Pic(640, 88)
    p.rect(0, 0, 640, 88, PINK)
    p.rect(0, 84, 640, 88, PINK_DARK + "55")
    out(root, "png/bar_title.png", p, "title bar across the top of a screen (title label on top)")
    p = Pic(640, 120)
    p.rect(0, 8, 640, 120, WHITE)
    p.rect(0, 0, 640, 8, "rgba(90,60,80,0.06)")
    p.rect(0, 6, 640, 8, "rgba(90,60,80,0.08)")
    out(root, "png/panel_bottom.png", p, "background of the editor's bottom menu (5 buttons of 128 x 110)")
    p = Pic(640, 260)
    p.rect(0, 0, 640, 260, WHITE)
    p.rect(0, 0, 640, 71, "#E0DBDC")
    p.rect(0, 258, 640, 260, GREY)
    out(root, "png/panel_top_menu.png", p, "background of the item menu: tab strip (71 high) over the grid")
    p = Pic(640, 140)
    p.rect(0, 0, 640, 140, "#FFFFFFEE")
    p.rect(0, 0, 640, 3, PINK_LIGHT)
    out(root, "png/panel_tools.png", p, "background of the item and face tool panels")
    for w, h in ((600, 300), (600, 600), (600, 900)):
        p = Pic(w, h)
        p.shadow(6, 6, w - 6, h - 10, 28, 0.10, 4)
        p.rrect(6, 6, w - 6, h - 10, 28, WHITE)
        out(root, f"png/panel_white_{w}x{h}.png", p, "rounded white card panel")
    p = Pic(64, 64)
    p.rect(0, 0, 64, 64, "rgba(60,40,55,0.55)")
    out(root, "png/popup_dim.png", p, "dimming layer behind popups (stretch to the screen)")
    # The large popup's band holds the ad popup's title: it is taller, and its dot sits at the
    # band's middle (the layout centres the title on the same line).
    for w, h, band, dot, what in ((560, 360, 50, 40, "small popup (Kakao, install)"),
                                  (560, 430, 50, 40, "face popup, short"),
                                  (560, 530, 50, 40, "face popup, tall"),
                                  (600, 760, 58, 33, "large popup (ad, options)")):
        p = Pic(w, h)
        p.shadow(8, 8, w - 8, h - 10, 36, 0.18, 6)
        p.rrect(8, 8, w - 8, h - 10, 36, WHITE)
        p.rrect(8, 8, w - 8, band + 22, 36, PINK_LIGHT)
        p.rect(8, band, w - 8, band + 22, WHITE)
        p.circle(w / 2, dot, 6, PINK)
        out(root, f"png/popup_bg_{w}x{h}.png", p, f"popup background, {what}")
    sizes = (("s", 160, 64), ("m", 260, 80), ("l", 420, 88))
    for tag, w, h in sizes:
        for state, bg, edge in (("normal", PINK, PINK_DARK), ("pressed", PINK_DARK, PINK_DARK),
                                ("disabled", GREY, GREY)):
            p = Pic(w, h)
            r = (h - 8) / 2
            p.rrect(2, 6, w - 2, h - 2, r, edge)
            p.rrect(2, 2 if state != "pressed" else 5, w - 2, h - 6 if state != "pressed" else h - 3, r, bg)
            out(root, f"png/btn_{tag}_{state}.png", p, f"button frame {w} x {h}, {state} (white caption)")
        p = Pic(w, h)
        r = (h - 8) / 2
        p.rrect(3, 3, w - 3, h - 5, r, WHITE, PINK, 3)
        out(root, f"png/btn_{tag}_outline.png", p, f"secondary button frame {w} x {h} (pink caption)")
    p = Pic(400, 16)
    p.rrect(0, 2, 400, 14, 6, GREY_LIGHT)
    out(root, "png/slider_bar.png", p, "slider track (brightness)")
    p = Pic(400, 16)
    p.rrect(0, 2, 400, 14, 6, PEACH)
    out(root, "png/slider_progress.png", p, "slider progress fill (brightness)")
    p = Pic(48, 48)
    p.circle(24, 26, 20, "rgba(90,60,80,0.18)")
    p.circle(24, 24, 20, WHITE, PEACH, 4)
    p.circle(24, 24, 7, BUTTER)
    out(root, "png/slider_thumb.png", p, "slider thumb (brightness)")
    # Dimmed: opaque, so the faded track does not show through it.
    p = Pic(48, 48)
    p.circle(24, 24, 20, WHITE, GREY_LIGHT, 4)
    p.circle(24, 24, 7, GREY_LIGHT)
    out(root, "png/slider_thumb_disabled.png", p, "slider thumb (brightness), dimmed")
    p = Pic(400, 8)
    p.rrect(0, 0, 400, 8, 4, "#EDE6EA")
    out(root, "png/scrollbar_bar.png", p, "scroll indicator track (slider sized (height - 50) x 8)")
    p = Pic(40, 8)
    p.rrect(0, 0, 40, 8, 4, "#E6A3B6")
    out(root, "png/scrollbar_thumb.png", p, "scroll indicator thumb")
    p = Pic(8, 8)
    out(root, "png/scrollbar_empty.png", p, "transparent progress part of the scroll indicator")
    p = Pic(64, 64)
    p.rrect(2, 2, 62, 62, 14, "#F3E8EC", PINK, 3)
    p.text(32, 31, "?", 36, PINK_DARK)
    out(root, "png/missing.png", p, "placeholder for a picture that cannot be found")


TOOLS = [
    ("edit_reverse", ic.mirror, LAVENDER_DARK, "mirror the selected item"),
    ("edit_copy", ic.copy, SKY_DARK, "copy the selected item"),
    ("edit_del", ic.trash, PINK_DARK, "delete the selected item"),
    ("edit_close", ic.check, MINT_DARK, "close the tool panel"),
    ("face_reverse", ic.mirror, LAVENDER_DARK, "mirror the selected face"),
    ("face_close", ic.check, MINT_DARK, "close the face tool panel"),
]

ROW_ICONS = [
    ("notice", ic.bell, BUTTER_DARK), ("help", ic.question, SKY_DARK), ("contact", ic.mail, MINT_DARK),
    ("review", ic.star, BUTTER_DARK), ("default_face", ic.face, PEACH), ("fanpage", ic.people, LAVENDER_DARK),
    ("favorite", ic.share, PINK), ("language", ic.globe, SKY_DARK), ("floating", ic.bubble, MINT_DARK),
    ("camera", ic.camera, PINK), ("photo", ic.photo, SKY_DARK), ("face", ic.face, PEACH),
    ("modify", ic.pencil, LAVENDER_DARK), ("cancel", ic.cross, INK_SOFT),
]


def tools(root):
    for name, fn, colour, what in TOOLS:
        for state in ("normal", "push"):
            p = Pic(96, 96)
            p.circle(48, 50, 40, "rgba(90,60,80,0.15)")
            if state == "normal":
                p.circle(48, 47, 40, WHITE, colour, 3)
                fn(p, 48, 47, 46, colour)
            else:
                p.circle(48, 48, 40, colour)
                fn(p, 48, 48, 46, WHITE)
            out(root, f"png/btn_{name}_{state}.png", p, f"tool button: {what}, {state}")
    for name, fn, colour in (("option", ic.gear, INK_SOFT), ("back", ic.back, WHITE), ("close", ic.cross, WHITE)):
        for state in ("normal", "push"):
            p = Pic(72, 72)
            if name == "option":
                p.circle(36, 36, 30, WHITE if state == "normal" else PINK_LIGHT, GREY, 2)
                fn(p, 36, 36, 40, PINK_DARK if state == "push" else colour)
            else:
                p.circle(36, 36, 30, "#FFFFFF33" if state == "normal" else "#FFFFFF66")
                fn(p, 36, 36, 40, colour)
            out(root, f"png/btn_{name}_{state}.png", p,
                f"{name} button (72 x 72; back/close are white for the pink title bar), {state}")
    # Undo and redo share the option button's frame; dimmed, they fade into the title bar.
    for name, mirror in (("undo", False), ("redo", True)):
        for state in ("normal", "push", "disabled"):
            p = Pic(72, 72)
            if state == "disabled":
                p.circle(36, 36, 30, "#FFFFFF40")
                ic.undo(p, 36, 36, 40, "#FFFFFFB0", mirror)
            else:
                p.circle(36, 36, 30, WHITE if state == "normal" else PINK_LIGHT, GREY, 2)
                ic.undo(p, 36, 36, 40, PINK_DARK if state == "push" else INK_SOFT, mirror)
            out(root, f"png/btn_{name}_{state}.png", p,
                f"{name} button of the editor's title bar (72 x 72), {state}")
    for name, fn, colour in ROW_ICONS:
        p = Pic(64, 64)
        p.rrect(2, 2, 62, 62, 18, colour + "2E")
        fn(p, 32, 32, 38, colour)
        out(root, f"png/icon_{name}.png", p, f"row icon: {name.replace('_', ' ')}")
    for state, bg in (("normal", WHITE), ("push", PINK_LIGHT)):
        p = Pic(600, 96)
        p.rrect(2, 2, 598, 92, 22, bg)
        p.rrect(2, 92, 598, 94, 1, GREY_LIGHT)
        ic.chevron(p, 566, 47, 26, GREY)
        out(root, f"png/row_{state}.png", p, f"list row (options, language, face popup), {state}; icon at x 20..84")


APPS = {
    # Maker's other apps: option shortcuts and event packages of the shop.
    "ferrow": (SKY, "F"), "pirelo": (PEACH, "P"), "brevik": (MINT, "B"),
    "quenby": (PINK, "Q"), "tarrowine": (LAVENDER, "T"), "ostle": (BUTTER_DARK, "O"),
    "palvine": (MINT_DARK, "Pv"), "mirrowe": (SKY_DARK, "M"), "lumvax": (PEACH, "L"),
}


def app_icon(name, size=120):
    colour, letter = APPS[name]
    p = Pic(size, size)
    s = size / 120
    p.rrect(6 * s, 8 * s, 114 * s, 116 * s, 30 * s, "rgba(90,60,80,0.15)")
    p.rrect(6 * s, 4 * s, 114 * s, 112 * s, 30 * s, colour)
    p.circle(86 * s, 30 * s, 14 * s, "#FFFFFF55")
    p.text(60 * s, 60 * s, letter, 54 * s, WHITE)
    return p


def apps(root):
    for name in ("ferrow", "pirelo", "brevik"):
        out(root, f"png/icon_app_{name}.png", app_icon(name), f"options shortcut to the app \"{name}\"")


def branding(root):
    p = Pic(420, 150)
    p.text(210, 70, "Kelvoria", 76, PINK, ROUND_BOLD, WHITE, 0)
    ic.heart(p, 370, 32, 34, PEACH)
    ic.star(p, 52, 30, 28, BUTTER_DARK)
    p.rrect(120, 118, 300, 126, 4, MINT)
    out(root, "png/logo.png", p, "Kelvoria word mark (intro, about)")


def watermark(path):
    p = Pic(200, 50)
    p.rrect(2, 4, 198, 48, 22, "rgba(90,60,80,0.18)")
    p.rrect(2, 2, 198, 46, 22, "rgba(255,255,255,0.88)")
    ic.heart(p, 30, 24, 26, PINK)
    p.text(114, 24, "Kelvoria", 26, PINK_DARK)
    p.save(path)


def generate(root):
    bottom_menu(root)
    menu_tabs(root)
    shop(root)
    switches(root)
    generic(root)
    tools(root)
    apps(root)
    branding(root)
    watermark(f"{root}/copyright.png")
    note("copyright.png", "watermark added at the bottom right of saved pictures")
