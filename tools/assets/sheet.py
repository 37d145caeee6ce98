"""Contact sheet: every generated picture on one labelled PNG, on a checkerboard-free grey so that
transparent and white parts both show."""

import glob
import json
import os
import subprocess
import zipfile

from draw import CONVERT, PNG_DEFINES


def tagline_tile(gaf, out):
    """The intro's tagline is text the engine draws at run time: the sheet shows it drawn here."""
    with open(gaf, encoding="utf-8") as f:
        doc = json.load(f)
    text = next(e["text"] for e in doc["elements"] if e.get("name") == "tagline")
    subprocess.run([CONVERT, "-background", "#FFE2CF", "-fill", "#E86A8C", "-font", "Noto-Sans-CJK-JP-Bold",
                    "-pointsize", "40", "-gravity", "center", "-size", "600x", f"caption:{text}"] + PNG_DEFINES +
                   [out], check=True)
    return out


def generate(repo, dst, tmp):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    items = []
    for path in sorted(glob.glob(f"{repo}/assets/png/*.png")) + sorted(glob.glob(f"{repo}/assets/default/*.png")):
        items.append((path, os.path.relpath(path, f"{repo}/assets")))
    items.append((f"{repo}/assets/copyright.png", "copyright.png"))
    with zipfile.ZipFile(f"{repo}/assets/default.zip") as z:
        korean = {entry: z.read(entry) for entry in z.namelist()}
    for name in ("default.zip", "default_en.zip"):
        with zipfile.ZipFile(f"{repo}/assets/{name}") as z:
            for i, entry in enumerate(z.namelist()):
                if name == "default_en.zip" and z.read(entry) == korean.get(entry):
                    continue  # only the English text stickers and signs differ
                out = f"{tmp}/sheet/{name}/{i:03d}"
                os.makedirs(os.path.dirname(out), exist_ok=True)
                with open(out, "wb") as f:
                    f.write(z.read(entry))
                items.append((out + "[0]", f"{name[:-4]}:{entry}"))
    for folder in ("gaf", "gaf_ja"):
        for path in sorted(glob.glob(f"{repo}/assets/{folder}/*.png")):
            items.append((path, os.path.relpath(path, f"{repo}/assets")))
        os.makedirs(f"{tmp}/sheet", exist_ok=True)
        items.append((tagline_tile(f"{repo}/assets/{folder}/intro.gaf", f"{tmp}/sheet/tagline_{folder}.png"),
                      f"{folder}/intro.gaf tagline"))
    sample = f"{repo}/tools/content-server/sample/files"
    for path in sorted(glob.glob(f"{sample}/*/*.png")):
        items.append((path, "shop:" + os.path.relpath(path, sample)))
    args = ["montage"]
    for path, label in items:
        short = label if len(label) <= 34 else "…" + label[-33:]
        args += ["-label", short, path]
    args += ["-font", "NanumSquareRound-Bold", "-pointsize", "11", "-tile", "16x", "-geometry", "150x150+6+6",
             "-background", "#C9C3C6", "-define", "png:exclude-chunks=date,time", dst]
    montage = CONVERT.replace("convert", "montage")
    subprocess.run([montage if os.path.exists(montage) else "montage"] + args[1:], check=True)
    print(f"contact sheet: {dst} ({len(items)} pictures)")
