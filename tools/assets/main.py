"""Rewrites every generated asset: assets/png, assets/default, assets/copyright.png, the two
default package archives, the intro animations (tools/intro-anim/generate), the sample shop of the
content server, docs/assets.md and the contact sheet (tools/assets/out/contact-sheet.png, not
committed)."""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import content  # noqa: E402
import docs  # noqa: E402
import figures as fg  # noqa: E402
import helppages  # noqa: E402
import sheet  # noqa: E402
import shop  # noqa: E402
import ui  # noqa: E402
from draw import *  # noqa: E402,F401,F403


REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
ASSETS = f"{REPO}/assets"
OUT = f"{HERE}/out"
TMP = f"{OUT}/tmp"


def starter_pictures(tmp):
    d = f"{ASSETS}/default"
    p = Pic(300, 300)
    fg.stock_face(p)
    p.save(f"{d}/main_face.png")
    ui.note("default/main_face.png", "stock face (head centred in the 300 x 300 picture)")
    # The default body is centred at (450, 400) and the stock face at (425, 400): in this
    # 600 x 800 picture the face centre lies at (275, 400). The neck starts just under the chin
    # and the figure is sized so that the shoes end inside the picture, rounded, not cut flat.
    p = Pic(600, 800)
    fg.body(p, 275, 400 + fg.HEAD_R + 2, 0.85, content.OUTFITS_DEFAULT)
    p.save(f"{d}/main_body_bottom.png")
    ui.note("default/main_body_bottom.png", "default body under the stock face (centre (450, 400))")
    # Rabbit headband centred at (455, 550) from the bottom = 250 from the top; head centre 400.
    p = Pic(300, 300)
    fg.bunny_band(p, p, 150 - 30, 150 + 150, WHITE)
    p.save(f"{d}/main_deco_rabbit.png")
    ui.note("default/main_deco_rabbit.png", "default rabbit-ear headband (centre (455, 550))")
    p = Pic(170, 120)
    import icons
    icons.bow(p, 85, 60, 150, "#F2677E")
    p.circle(85, 60, 12, "#FF9FB0")
    p.save(f"{d}/main_deco_red.png")
    ui.note("default/main_deco_red.png", "red ribbon starter sticker")


def default_archives(tmp):
    churining, sexy = content.shop_default_sets()
    icon_src = {}
    for pk in (churining, sexy):
        _, previews = pk.build(tmp, "ko", "")
        icon_src[pk.name] = previews[0]
    for lang, name in (("ko", "default.zip"), ("en", "default_en.zip")):
        entries = []
        for cat, pic in content.deco_categories().items():
            entries.append((f"admin/decomenu/{cat}", read_file(pic.save(f"{tmp}/decomenu_{cat}.png"))))
        for pk in content.default_packages():
            if pk.icon_only:
                pk.icon_src = icon_src[pk.name]
            e, _ = pk.build(tmp, lang, "")
            entries += e
        write_zip(f"{ASSETS}/{name}", entries)
        print(f"{name}: {len(entries)} entries, {os.path.getsize(f'{ASSETS}/{name}')} bytes")


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def check_tools():
    """ImageMagick quietly draws a missing font with another one, which would change every
    picture with text: refuse to run without the tools and fonts the outputs were made with."""
    try:
        version = subprocess.run([CONVERT, "-version"], capture_output=True, text=True).stdout
        fonts = subprocess.run([CONVERT, "-list", "font"], capture_output=True, text=True).stdout
    except OSError:
        version = fonts = ""
    if "ImageMagick" not in version:
        sys.exit("generate: needs ImageMagick's convert and montage (Debian package imagemagick)")
    known = {line.split(":", 1)[1].strip() for line in fonts.splitlines() if line.strip().startswith("Font:")}
    wanted = set(FONT_BY_LANG.values()) | set(BOLD_BY_LANG.values()) | {ROUND_BOLD}
    missing = sorted(wanted - known)
    if missing:
        sys.exit("generate: ImageMagick does not know the fonts " + ", ".join(missing) +
                 " (Debian packages fonts-noto-cjk and fonts-nanum)")


def main():
    check_tools()
    only = set(sys.argv[1:])
    if os.path.exists(TMP):
        shutil.rmtree(TMP)
    os.makedirs(TMP)

    def want(part):
        return not only or part in only

    # The picture table of docs/assets.md is collected while the UI pictures are drawn.
    if want("ui") or want("docs"):
        for sub in ("png", "default"):
            if os.path.isdir(f"{ASSETS}/{sub}"):
                shutil.rmtree(f"{ASSETS}/{sub}")
        ui.generate(ASSETS)
        helppages.generate(ASSETS, ui.note)
        starter_pictures(TMP)
    if want("zip"):
        default_archives(TMP)
    if want("intro"):
        subprocess.run([sys.executable, f"{REPO}/tools/intro-anim/generate", REPO], check=True)
    if want("shop"):
        shop.generate(f"{REPO}/tools/content-server/sample", TMP)
    if want("docs"):
        docs.generate(REPO, ui.CATALOG)
    if want("sheet"):
        sheet.generate(REPO, f"{OUT}/contact-sheet.png", TMP)
    if not os.environ.get("KV_KEEP_TMP"):
        shutil.rmtree(TMP)


if __name__ == "__main__":
    main()
