"""Sticker package building: body sets (parts named c_x_y[_suffix] after their top-left corner on
the 800 x 800 canvas, measured from the left and top edges), decoration stickers (icon_K_C plus
parts [prefix_]K_c_x_y), package icons and set icons (thumbnails with stock faces)."""

import os
import subprocess

import figures as fg
from draw import *  # noqa: F401,F403

FACE_PLACES = {
    # stock face centres per face count, converted to top-based canvas coordinates
    1: [(430, 200)],
    2: [(230, 200), (630, 200)],
    3: [(230, 200), (430, 200), (630, 200)],
    4: [(230, 500), (630, 500), (230, 200), (630, 200)],
}
Z_ORDER = {0: 1, 1: 3, 2: 1, 3: 5, 4: 6, 5: 2, 6: 7, 7: 0, 8: 4}
FACE_Z = 4
ICON_BY_FACES = {1: "icon", 2: "icon_2", 3: "icon_3", 4: "icon_4"}
CARD_COLOURS = [PINK_LIGHT, SKY_LIGHT, MINT_LIGHT, LAVENDER_LIGHT, PEACH_LIGHT, "#FFF1C2"]


def trim_box(path):
    out = subprocess.run([CONVERT, path, "-trim", "-format", "%w %h %X %Y", "info:"], check=True,
                         capture_output=True, text=True).stdout.split()
    w, h = int(out[0]), int(out[1])
    x, y = int(out[2]), int(out[3])
    return x, y, w, h


def crop(src, box, dst):
    x, y, w, h = box
    convert_png([src, "-crop", f"{w}x{h}+{x}+{y}", "+repage"], dst)


def union(a, b):
    x0, y0 = min(a[0], b[0]), min(a[1], b[1])
    x1, y1 = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return x0, y0, x1 - x0, y1 - y0


class SetBuilder:
    """Collects the layers of one body set; each layer is an 800 x 800 Pic of one category."""

    def __init__(self, faces):
        self.faces = faces
        self.layers = []  # (category, suffix, pic, pair id)

    def layer(self, category, suffix=""):
        p = Pic(800, 800)
        self.layers.append((category, suffix, p, None))
        return p

    def pair(self):
        front, back = Pic(800, 800), Pic(800, 800)
        pid = len(self.layers)
        self.layers.append((3, "front", front, pid))
        self.layers.append((1, "back", back, pid))
        return front, back


def face_file(tmp):
    path = f"{tmp}/stock_face.png"
    if not os.path.exists(path):
        p = Pic(300, 300)
        fg.stock_face(p)
        p.save(path)
    return path


def render_set(builder, tmp, tag):
    """Writes the parts; returns [(file name, path, category, x, y)] and an 800 x 800 preview."""
    os.makedirs(tmp, exist_ok=True)
    full = []
    for i, (cat, suffix, pic, pid) in enumerate(builder.layers):
        path = pic.save(f"{tmp}/{tag}_layer{i}.png")
        full.append((cat, suffix, path, pid, trim_box(path)))
    boxes = {}
    for cat, suffix, path, pid, box in full:
        if pid is not None:
            boxes[pid] = union(boxes[pid], box) if pid in boxes else box
    parts = []
    for cat, suffix, path, pid, box in full:
        if pid is not None:
            box = boxes[pid]
        name = f"{cat}_{box[0]}_{box[1]}" + (f"_{suffix}" if suffix else "")
        dst = f"{tmp}/{tag}_{name}.png"
        crop(path, box, dst)
        parts.append((name, dst, cat, box[0], box[1]))
    preview = compose(parts, builder.faces, tmp, f"{tmp}/{tag}_preview.png")
    return parts, preview


def compose(parts, faces, tmp, dst, extra_faces=True):
    items = [(Z_ORDER.get(c, 0), i, p, x, y) for i, (_, p, c, x, y) in enumerate(parts)]
    face = face_file(tmp)
    if extra_faces:
        for k, (fx, fy) in enumerate(FACE_PLACES.get(faces, [])):
            items.append((FACE_Z, 100 + k, face, fx - 150, fy - 150))
    items.sort()
    args = ["-size", "800x800", "xc:none"]
    for _, _, p, x, y in items:
        args += [p, "-geometry", f"+{x}+{y}", "-composite"]
    return convert_png(args, dst)


def card(src, w, h, colour, dst, margin=8, radius=None):
    """Fits the content of src into a rounded pastel card of w x h."""
    radius = radius if radius is not None else min(w, h) * 0.22
    bg = Pic(w, h)
    bg.rrect(1, 1, w - 2, h - 2, radius, colour)
    bg_path = bg.save(dst + ".bg.png")
    convert_png([bg_path, "(", src, "-trim", "+repage", "-resize", f"{w - 2 * margin}x{h - 2 * margin}", ")",
                 "-gravity", "center", "-composite"], dst)
    os.remove(bg_path)
    return dst


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Package:
    """One body package (sets) and/or decoration stickers; yields archive entries."""

    def __init__(self, author, name, colour_index=0):
        self.author, self.name = author, name
        self.colour = CARD_COLOURS[colour_index % len(CARD_COLOURS)]
        self.sets = []  # (folder, icon name, builder function)
        self.decos = []  # (key, menu category, function(lang) -> [(prefix, cat, pic-or-frames, x, y)])
        self.icon_only = False

    def add_set(self, faces, fn, icon_name=None):
        self.sets.append((f"{len(self.sets):02d}", icon_name or ICON_BY_FACES[faces], faces, fn))
        return self

    def add_deco(self, key, menu_cat, fn):
        self.decos.append((key, menu_cat, fn))
        return self

    def build(self, tmp, lang, prefix=""):
        """Returns (entries, previews): archive entries below prefix and preview pictures."""
        base = f"{prefix}{self.author}/{self.name}"
        tmp = f"{tmp}/{self.author}_{self.name}_{lang}"
        os.makedirs(tmp, exist_ok=True)
        entries, previews = [], []
        for folder, icon_name, faces, fn in self.sets:
            b = SetBuilder(faces)
            fn(b, lang)
            parts, preview = render_set(b, tmp, folder)
            previews.append(preview)
            icon = card(preview, 150, 150, self.colour, f"{tmp}/{folder}_icon.png")
            entries.append((f"{base}/{folder}/{icon_name}", read(icon)))
            for name, path, *_ in parts:
                entries.append((f"{base}/{folder}/{name}", read(path)))
        if self.sets or self.icon_only:
            src = previews[0] if previews else self.icon_source(tmp)
            icon = card(src, 128, 100, self.colour, f"{tmp}/package_icon.png", margin=6, radius=24)
            entries.insert(0, (f"{base}/icon", read(icon)))
        for key, menu_cat, fn in self.decos:
            e, prev = build_deco(tmp, base + "/deco", key, menu_cat, fn, lang, self.colour)
            entries += e
            previews.append(prev)
        return entries, previews

    def icon_source(self, tmp):
        return self.icon_src


def build_deco(tmp, folder, key, menu_cat, fn, lang, colour):
    """fn(lang) -> list of (prefix, category, 800 x 800 Pic or [frames], fixed box or None), drawn
    in canvas coordinates; each part is trimmed to its content (frames to their common box)."""
    parts = fn(lang)
    entries, comp = [], []
    animated = None
    for i, (prefix, cat, pic, fixed) in enumerate(parts):
        frames = pic if isinstance(pic, list) else [pic]
        full = [fr.save(f"{tmp}/deco_{key}_{i}_full{k}.png") for k, fr in enumerate(frames)]
        box = fixed
        if box is None:
            for path in full:
                b = trim_box(path)
                box = union(box, b) if box else b
        cropped = []
        for k, path in enumerate(full):
            dst = f"{tmp}/deco_{key}_{i}_f{k}.png"
            crop(path, box, dst)
            cropped.append(dst)
        x, y = box[0], box[1]
        name = (f"{prefix}_" if prefix else "") + f"{key}_{cat}_{x}_{y}"
        if len(frames) > 1:
            gif = write_gif(f"{tmp}/deco_{key}_{i}.gif", cropped, box[2], box[3])
            entries.append((f"{folder}/{name}", read(gif)))
            animated = cropped
        else:
            entries.append((f"{folder}/{name}", read(cropped[0])))
        comp.append((name, cropped[0], cat, x, y))
    preview = compose(comp, 0, tmp, f"{tmp}/deco_{key}_preview.png", extra_faces=False)
    icon_name = f"{folder}/icon_{key}_{menu_cat}"
    if animated and len(parts) == 1:
        # Animated sticker: the menu icon animates too, one card per frame.
        cards = [card(fr, 150, 150, colour, f"{tmp}/deco_{key}_card{k}.png") for k, fr in enumerate(animated)]
        gif = write_gif(f"{tmp}/deco_{key}_icon.gif", cards, 150, 150)
        entries.insert(0, (icon_name, read(gif)))
    else:
        icon = card(preview, 150, 150, colour, f"{tmp}/deco_{key}_icon.png")
        entries.insert(0, (icon_name, read(icon)))
    return entries, preview
