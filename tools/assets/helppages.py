"""The five help pages "png/screenshot_N_SUFFIX.png" in Korean, English, Chinese and Japanese
(640 x 960): a step badge, a title, an illustration of the editor and two or three lines of text."""

import subprocess

import content
import figures as fg
import icons as ic
from draw import *  # noqa: F401,F403

W, H = 640, 960
LANGS = ("ko", "en", "zh", "jp")

TEXTS = {
    1: {
        "ko": ("얼굴을 넣어요", ["캔버스의 얼굴을 두 번 톡톡 누르면", "카메라, 앨범, 기본 얼굴 중에서", "골라 내 얼굴로 바꿀 수 있어요."]),
        "en": ("Add your face", ["Double-tap the face on the canvas,", "then pick the camera, an album", "photo or a ready-made face."]),
        "zh": ("放上你的脸", ["在画布上的脸上双击，", "从相机、相册或默认脸孔中", "选择，换成你的脸。"]),
        "jp": ("顔を入れよう", ["キャンバスの顔をダブルタップして、", "カメラ・アルバム・おすすめの顔から", "選ぶと自分の顔になります。"]),
    },
    2: {
        "ko": ("옷을 골라요", ["아래의 옷 버튼을 누르고", "위쪽 탭에서 패키지를 고른 다음", "마음에 드는 옷을 눌러 보세요."]),
        "en": ("Pick an outfit", ["Tap the outfit button below,", "choose a package in the top tabs", "and tap the outfit you like."]),
        "zh": ("挑选服装", ["点击下方的服装按钮，", "在上方标签中选择套装，", "再点一下喜欢的服装。"]),
        "jp": ("服をえらぼう", ["下の服ボタンを押して、", "上のタブでパッケージを選び、", "好きな服をタップしてね。"]),
    },
    3: {
        "ko": ("스티커로 꾸며요", ["꾸미기 버튼에서 스티커를 고르고", "한 손가락으로 옮기고, 두 손가락으로", "돌리거나 크기를 바꿔요."]),
        "en": ("Decorate", ["Choose stickers with the decorate", "button. Drag with one finger; turn", "and resize with two fingers."]),
        "zh": ("用贴纸装饰", ["在装饰按钮里挑选贴纸，", "单指拖动位置，", "双指旋转或缩放。"]),
        "jp": ("スタンプでデコ", ["デコボタンでスタンプを選んで、", "1本指で動かし、2本指で", "回したり大きさを変えたり。"]),
    },
    4: {
        "ko": ("편집 도구", ["스티커를 누르면 도구가 나타나요.", "좌우 반전, 복사, 삭제를 하고", "밝기 막대로 얼굴 밝기를 맞춰요."]),
        "en": ("Editing tools", ["Tap a sticker to show its tools:", "mirror, copy and delete. Use the", "slider to set the face brightness."]),
        "zh": ("编辑工具", ["点击贴纸会出现工具：", "镜像、复制和删除。", "用滑杆调整脸部亮度。"]),
        "jp": ("編集ツール", ["スタンプをタップするとツールが出ます。", "左右反転・コピー・削除ができ、", "スライダーで顔の明るさを調整。"]),
    },
    5: {
        "ko": ("저장하고 더 받기", ["저장 버튼으로 갤러리에 저장해요.", "상점에서 새 옷과 스티커를", "더 받을 수 있어요."]),
        "en": ("Save and get more", ["Tap save to keep your picture in", "the gallery. Visit the shop for new", "outfits and stickers."]),
        "zh": ("保存并获取更多", ["点击保存即可存入相册。", "去商店可以下载", "更多新服装和贴纸。"]),
        "jp": ("保存してもっと楽しむ", ["保存ボタンでギャラリーに保存。", "ショップで新しい服や", "スタンプを追加できます。"]),
    },
}

HIGHLIGHT = {1: None, 2: 0, 3: 1, 4: None, 5: 4}
BOTTOM = [(ic.tshirt, PINK), (ic.bow, LAVENDER_DARK), (ic.photo, SKY_DARK), (ic.bag, PEACH), (ic.save, MINT_DARK)]


def group(p, tx, ty, s, draw):
    sub = Pic(p.w, p.h)
    draw(sub)
    p.ops += ["push graphic-context", f"translate {tx},{ty}", f"scale {s},{s}"] + sub.ops + ["pop graphic-context"]


def finger(p, x, y, ring=True):
    if ring:
        p.circle(x, y, 34, "none", "#FF8FAB88", 6)
        p.circle(x, y, 50, "none", "#FF8FAB44", 4)
    p.circle(x, y, 20, "#FFFFFFCC", PINK_DARK, 4)


def phone(p, n):
    x0, y0, x1, y1 = 120, 190, 520, 740
    p.rrect(x0 - 4, y0 + 6, x1 + 4, y1 + 10, 44, "rgba(90,60,80,0.14)")
    p.rrect(x0 - 14, y0 - 14, x1 + 14, y1 + 14, 50, "#4E4A66")
    p.rrect(x0, y0, x1, y1, 36, WHITE)
    p.rect(x0, y0 + 30, x1, y0 + 72, PINK)
    p.rrect(x0, y0, x1, y0 + 60, 36, PINK)
    ic.gear(p, x1 - 34, y0 + 44, 28, WHITE)
    # canvas with the single-face body
    cx0, cy0, cs = x0 + 20, y0 + 88, (x1 - x0 - 40) / 800
    p.rect(cx0, cy0, cx0 + 800 * cs, cy0 + 800 * cs, "#FFF9FB", GREY_LIGHT, 2)
    outfit = {1: content.SAILOR, 2: content.DRESS_PINK, 3: content.HOODIE_BUNNY, 4: content.TEE_STRIPES,
              5: content.COAT_MINT}[n]

    def scene(q):
        fg.body(q, 430, 320, 1.2, outfit)
        q.ops += ["push graphic-context", "translate 280,50"]
        fg.stock_face(q)
        q.ops += ["pop graphic-context"]
        if n == 3:
            fg.crown(q, 430, 200)
            ic.heart(q, 650, 140, 110, PINK)
            ic.star(q, 180, 120, 90, BUTTER_DARK)
        if n == 4:
            q.rrect(600, 320, 760, 560, 12, "none", "#F2677E", 4)
    group(p, cx0, cy0, cs, scene)
    # bottom menu
    by = y1 - 76
    p.rect(x0, by - 6, x1, by - 4, GREY_LIGHT)
    bw = (x1 - x0) / 5
    for i, (fn, colour) in enumerate(BOTTOM):
        cx = x0 + bw * (i + 0.5)
        if HIGHLIGHT[n] == i:
            p.rrect(cx - 32, by + 6, cx + 32, by + 62, 18, colour)
            fn(p, cx, by + 34, 34, WHITE)
        else:
            fn(p, cx, by + 34, 34, colour)
    if HIGHLIGHT[n] is not None:
        finger(p, x0 + bw * (HIGHLIGHT[n] + 0.5) + 10, by + 44)
    face_x, face_y = cx0 + 430 * cs, cy0 + 200 * cs
    if n == 1:
        finger(p, face_x + 20, face_y + 10)
        p.rrect(x0 + 40, y0 + 330, x1 - 40, y0 + 440, 24, WHITE, PINK, 3)
        for k, fn in enumerate((ic.camera, ic.photo, ic.face)):
            fn(p, x0 + 100 + k * 100, y0 + 385, 52, (PINK, SKY_DARK, PEACH)[k])
    if n == 2:
        top = y0 + 210
        p.rect(x0, top, x1, y1 - 86, "#FFFFFFF2")
        p.rect(x0, top, x1, top + 40, "#E0DBDC")
        for k in range(5):
            p.rrect(x0 + 10 + k * 62, top + 6, x0 + 64 + k * 62, top + 34, 8, WHITE if k == 1 else "#EFE9EA")
        for k, col in enumerate((PINK_LIGHT, SKY_LIGHT, MINT_LIGHT, LAVENDER_LIGHT, PEACH_LIGHT, "#FFF1C2")):
            gx, gy = x0 + 30 + (k % 3) * 120, top + 54 + (k // 3) * 104
            p.rrect(gx, gy, gx + 98, gy + 96, 22, col)
            ic.tshirt(p, gx + 49, gy + 48, 64, (PINK, SKY_DARK, MINT_DARK, LAVENDER_DARK, PEACH, BUTTER_DARK)[k])
        finger(p, x0 + 30 + 120 + 70, top + 54 + 70)
    if n == 3:
        finger(p, face_x - 60, face_y + 150, False)
        finger(p, face_x + 70, face_y + 70, False)
        p.path(f"M {face_x - 110} {face_y + 200} Q {face_x - 120} {face_y + 150} {face_x - 90} {face_y + 120}",
               "none", PINK_DARK, 5)
        p.path(f"M {face_x + 120} {face_y + 20} Q {face_x + 130} {face_y + 70} {face_x + 100} {face_y + 100}",
               "none", PINK_DARK, 5)
    if n == 4:
        p.rrect(x0 + 20, y1 - 200, x1 - 20, y1 - 96, 24, "#FFFFFFF2", GREY, 2)
        for k, (fn, col) in enumerate(((ic.mirror, LAVENDER_DARK), (ic.copy, SKY_DARK), (ic.trash, PINK_DARK),
                                       (ic.check, MINT_DARK))):
            bx = x0 + 70 + k * 86
            p.circle(bx, y1 - 168, 26, WHITE, col, 3)
            fn(p, bx, y1 - 168, 30, col)
        p.rrect(x0 + 50, y1 - 124, x1 - 50, y1 - 112, 6, GREY_LIGHT)
        p.rrect(x0 + 50, y1 - 124, x0 + 210, y1 - 112, 6, PEACH)
        p.circle(x0 + 210, y1 - 118, 16, WHITE, PEACH, 4)
        finger(p, x0 + 70 + 86, y1 - 160)
    if n == 5:
        p.rrect(x0 + 60, y0 + 120, x1 - 60, y0 + 180, 30, "#4E4A66DD")
        ic.check(p, x0 + 100, y0 + 150, 30, MINT)
        p.rrect(x0 + 132, y0 + 142, x1 - 90, y0 + 158, 8, "#FFFFFF88")


BUBBLE = "#FFE4EC"
BUBBLES = 8
BUBBLE_RADIUS = 40  # the smallest; the others are 8 and 16 larger
BUBBLE_LEFT = 60
BUBBLE_STEP = 74
BUBBLE_MARGIN = 6  # from the page's bottom edge

# The title runs from TITLE_LEFT to the page dots, TITLE_GAP before them.
TITLE_LEFT = 152
TITLE_GAP = 16
DOT_RADIUS = 7
DOTS_LEFT = W - 150 - DOT_RADIUS


def fitting_size(text, font, size, room):
    """The font size, `size` or smaller, at which `text` is at most `room` pixels wide."""
    out = subprocess.run([CONVERT, "-font", font, "-pointsize", str(size), f"label:{text}",
                          "-format", "%w", "info:"], check=True, capture_output=True, text=True)
    width = int(out.stdout.strip())
    return size if width <= room else int(size * room / width)


def page(n, lang):
    p = Pic(W, H)
    p.rect(0, 0, W, H, CREAM)
    # A cloud of bubbles along the bottom, every bubble wholly inside the page: on a short screen
    # the page is shown smaller than the panel, so a bubble cut at the page's edge would show a
    # straight edge against the panel's cream.
    for i in range(BUBBLES):
        r = BUBBLE_RADIUS + (i % 3) * 8
        x = BUBBLE_LEFT + i * BUBBLE_STEP
        p.circle(x, H - BUBBLE_MARGIN - r - (i % 2) * 16, r, BUBBLE)
    title, lines = TEXTS[n][lang]
    bold = BOLD_BY_LANG[lang]
    regular = FONT_BY_LANG[lang] if lang != "en" else "NanumSquareRound-Regular"
    p.circle(90, 92, 44, PINK)
    p.text(90, 90, str(n), 48, WHITE, ROUND_BOLD)
    size = fitting_size(title, bold, 44 if lang != "en" else 42, DOTS_LEFT - TITLE_GAP - TITLE_LEFT)
    p.text(TITLE_LEFT, 90, title, size, INK, bold, anchor="w")
    for k in range(5):
        p.circle(DOTS_LEFT + DOT_RADIUS + k * 24, 92, DOT_RADIUS, PINK if k == n - 1 else GREY)
    phone(p, n)
    p.rrect(40, 770, W - 40, 930, 30, WHITE)
    for k, line in enumerate(lines):
        p.text(W / 2, 810 + k * 46, line, 28, INK, regular)
    return p


def generate(root, note):
    for n in range(1, 6):
        for lang in LANGS:
            rel = f"png/screenshot_{n}_{lang}.png"
            page(n, lang).save(f"{root}/{rel}")
            note(rel, f"help page {n} ({TEXTS[n]['en'][0]}), {lang}")
