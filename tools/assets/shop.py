"""The sample shop of the local content server: catalogue.json plus the files it serves (package
icons, previews, banners, ad pictures and package archives whose entries start with ".package/")."""

import json
import os
import shutil

import content as ct
import figures as fg
import icons as ic
import props as pr
from draw import *  # noqa: F401,F403
from packages import Package, card

ACC = {
    "pigtails": lambda fr, bk, x, y: fg.pigtails(fr, bk, x, y, "#3E2A24", SKY),
    "scarf": lambda fr, bk, x, y: fg.scarf(fr, bk, x, y, LAVENDER, WHITE),
    "witch": lambda fr, bk, x, y: fg.witch_hat(fr, bk, x, y, "#4E4A66", MINT),
    "cap": lambda fr, bk, x, y: fg.night_cap(fr, bk, x, y, MINT, WHITE),
    "bear": lambda fr, bk, x, y: fg.hood(fr, bk, x, y, "#E8C07A", "bear"),
    "cat": lambda fr, bk, x, y: fg.hood(fr, bk, x, y, "#3E3A4A", "cat"),
    "bunny": lambda fr, bk, x, y: fg.hood(fr, bk, x, y, PINK_LIGHT, "bunny"),
    "flowers": lambda fr, bk, x, y: fg.flower_crown(fr, bk, x, y),
}


def outfit_set(outfits, acc=None, acc_head=0, extra=None):
    def fn(b, lang):
        ct.people(b, outfits)
        if acc:
            front, back = b.pair()
            ACC[acc](front, back, *ct.head(b, acc_head))
        if extra:
            extra(b)
    return fn


def crown_extra(b):
    fg.crown(b.layer(3, "crown"), *ct.head(b, len(ct.FACE_PLACES[b.faces]) - 1))


def star_extra(b):
    p = b.layer(6, "stars")
    ic.star(p, 90, 100, 70, BUTTER_DARK)
    ic.star(p, 720, 90, 54, BUTTER)


def balloon_extra(b):
    pr.balloon(b.layer(5, "balloon"), 90, 120, MINT)


def pet_extra(b):
    pr.puppy(b.layer(2, "pet"), 700, 700, "#F3E3C8")


O = fg.Outfit
CHEF = O(WHITE, "#8A8FA8", "coat", INK_SOFT, sleeves="long")
SPORT = O(SKY_DARK, WHITE, "tee", WHITE, pattern="stripes", shoes=WHITE)
SPORT_PINK = O(PINK, WHITE, "tee", WHITE, pattern="stripes", shoes=WHITE)
FAIRY = O(MINT_LIGHT, MINT_LIGHT, "dress", PINK)
FAIRY_LAV = O(LAVENDER_LIGHT, LAVENDER_LIGHT, "dress", SKY)
OFFICE = O("#5C6B8A", "#5C6B8A", "shirt", "#F28B82", sleeves="long")
OFFICE_SKIRT = O("#8A6B8A", "#8A6B8A", "blazer", BUTTER, skirt=True, sleeves="long")
SPACE = O(WHITE, WHITE, "overall", SKY_DARK, sleeves="long", shoes=SKY_DARK)
CAMP = O("#A3C48A", "#8A7A5C", "hoodie", BUTTER, sleeves="long")
RAIN = O(BUTTER, SKY_DARK, "coat", SKY_DARK, sleeves="long", shoes=BUTTER_DARK)
RAIN_PINK = O(PINK, SKY_DARK, "coat", WHITE, sleeves="long", shoes=PINK_DARK)
WED_DRESS = O(WHITE, WHITE, "dress", PINK_LIGHT)
WED_TUX = O("#4E4A66", "#4E4A66", "tux", WHITE, sleeves="long")


def L(ko, en, zh, ja):
    return {"ko": ko, "en": en, "zh": zh, "ja": ja}


def body_packages():
    """(code, category, flag, title, subtitle, package) for the body packages of the shop."""
    churining, sexy = ct.shop_default_sets()
    out = [
        ("20130129_pranz_churining.zip", "top", "3", L("한복 나들이", "Hanbok Day", "韩服出游", "韓服でおでかけ"),
         L("곱게 차려입은 한복", "Pretty traditional dress", "漂亮的传统服装", "きれいな伝統衣装"), churining),
        ("20130129_tovel_sexygirl0.zip", "top", "3", L("데일리 룩", "Daily Look", "日常穿搭", "デイリールック"),
         L("줄무늬 티와 멜빵", "Stripes and overalls", "条纹衫和背带裤", "ボーダーとオーバーオール"), sexy),
    ]
    specs = [
        ("kkomi", "chef", "top", "2", L("꼬마 셰프", "Little Chef", "小厨师", "ちびシェフ"),
         L("맛있는 요리 시간", "Cooking time", "美味料理时间", "おいしい料理の時間"),
         [(1, outfit_set([CHEF], "cap")), (2, outfit_set([CHEF, CHEF], extra=star_extra))]),
        ("kkomi", "sports", "top", "", L("운동회", "Sports Day", "运动会", "運動会"),
         L("달리기 준비 완료", "Ready, set, go", "准备出发", "よーいドン"),
         [(2, outfit_set([SPORT, SPORT_PINK], "scarf", 1)), (3, outfit_set([SPORT, SPORT_PINK, SPORT]))]),
        ("nuri", "fairy", "top", "3", L("꽃요정", "Flower Fairy", "花仙子", "お花の妖精"),
         L("반짝반짝 요정 드레스", "Sparkly fairy dresses", "闪亮的仙子裙", "キラキラ妖精ドレス"),
         [(1, outfit_set([FAIRY], "flowers", extra=star_extra)), (2, outfit_set([FAIRY, FAIRY_LAV], "flowers"))]),
        ("nuri", "office", "top", "", L("출근룩", "Office Look", "上班装", "オフィスルック"),
         L("오늘도 힘내요", "Have a great day", "今天也加油", "今日もがんばろう"),
         [(1, outfit_set([OFFICE])), (2, outfit_set([OFFICE, OFFICE_SKIRT], extra=pet_extra))]),
        ("nuri", "space", "new", "2", L("우주 탐험", "Space Trip", "太空探险", "宇宙たんけん"),
         L("별나라로 출발", "Off to the stars", "出发去星星", "星の国へ出発"),
         [(1, outfit_set([SPACE], extra=star_extra)), (3, outfit_set([SPACE, SPACE, SPACE], extra=star_extra))]),
        ("mellow", "camp", "new", "2", L("캠핑 가요", "Camping", "去露营", "キャンプ"),
         L("숲속의 하룻밤", "A night in the woods", "森林一夜", "森でひと晩"),
         [(1, outfit_set([CAMP], "bear")), (4, outfit_set([CAMP, CAMP, CAMP, CAMP]))]),
        ("sunny", "rainy", "new", "2", L("비 오는 날", "Rainy Day", "下雨天", "雨の日"),
         L("알록달록 우비", "Colourful raincoats", "彩色雨衣", "カラフルなレインコート"),
         [(1, outfit_set([RAIN], "cap")), (2, outfit_set([RAIN, RAIN_PINK], extra=balloon_extra))]),
        ("pranz", "wedding", "new", "3", L("웨딩 데이", "Wedding Day", "婚礼之日", "ウエディング"),
         L("행복한 우리 둘", "Happy together", "幸福的两个人", "しあわせなふたり"),
         [(2, outfit_set([WED_TUX, WED_DRESS], "flowers", 1, extra=balloon_extra)), (1, outfit_set([WED_DRESS], "flowers"))]),
        ("tovel", "kitty", "new", "", L("야옹이 옷", "Kitty Suit", "小猫装", "ねこスーツ"),
         L("고양이 후드 세트", "Cat hoodie set", "猫咪连帽衫", "ねこフードセット"),
         [(1, outfit_set([ct.HOODIE_CAT], "cat", extra=pet_extra)), (2, outfit_set([ct.HOODIE_CAT, ct.HOODIE_BUNNY], "bunny", 1))]),
        ("mellow", "royal", "top", "", L("왕자와 공주", "Prince & Princess", "王子和公主", "王子さまとお姫さま"),
         L("오늘은 내가 주인공", "Star of the day", "今天我是主角", "今日の主役"),
         [(2, outfit_set([WED_TUX, ct.DRESS_PINK], extra=crown_extra)), (1, outfit_set([ct.DRESS_LAV], extra=crown_extra))]),
    ]
    for author, name, cat, flag, title, sub, sets in specs:
        pk = Package(author, name, len(out))
        for faces, fn in sets:
            pk.add_set(faces, fn)
        out.append((f"2024_{author}_{name}.zip", cat, flag, title, sub, pk))
    return out


def deco_packages():
    def dp(author, name, colour, decos):
        pk = Package(author, name, colour)
        for key, cat, fn in decos:
            pk.add_deco(key, cat, fn)
        return pk
    return [
        ("2024_kkomi_sweets.zip", "new", "2", L("달콤 스티커", "Sweet Stickers", "甜甜贴纸", "あまいスタンプ"),
         L("하트와 별", "Hearts and stars", "爱心和星星", "ハートと星"),
         dp("kkomi", "sweets", 0, [("swheart", 6, ct.deco_hearts), ("swstars", 6, ct.deco_stars),
                                  ("swblush", 6, ct.deco_blush)])),
        ("2024_nuri_ears.zip", "deco", "3", L("동물 귀", "Animal Ears", "动物耳朵", "どうぶつの耳"),
         L("토끼 귀, 고양이 귀", "Bunny and cat ears", "兔耳和猫耳", "うさ耳とねこ耳"),
         dp("nuri", "ears", 1, [("nbunny", 3, ct.deco_bunny), ("ncat", 3, ct.deco_cat_ears),
                               ("ncrown", 3, ct.deco_crown)])),
        ("2024_pranz_hats.zip", "deco", "2", L("파티 모자", "Party Hats", "派对帽子", "パーティーハット"),
         L("마녀 모자와 꽃관", "Witch hat and flowers", "巫师帽和花冠", "魔女帽子と花かんむり"),
         dp("pranz", "hats", 2, [("pwitch", 3, ct.deco_witch), ("pflower", 3, ct.deco_flower),
                                ("pparty", 3, ct.deco_party_hat)])),
        ("2024_tovel_sky.zip", "deco", "", L("하늘 배경", "Sky Scenes", "天空背景", "空の背景"),
         L("들판, 밤하늘, 눈", "Meadow, night, snow", "草地、夜空、雪", "野原・夜空・雪"),
         dp("tovel", "sky", 3, [("tmeadow", 7, ct.deco_floor(SKY_LIGHT, "#BFE8B0", pr.meadow_extra)),
                               ("tnight", 7, ct.deco_floor("#6C6AB8", "#4E4A66", pr.night_extra)),
                               ("tsnow", 7, ct.deco_floor(SKY_LIGHT, WHITE, pr.snow_extra))])),
        ("2024_mellow_party.zip", "deco", "3", L("파티 소품", "Party Props", "派对道具", "パーティー小物"),
         L("풍선과 꽃가루", "Balloons and confetti", "气球和彩纸", "風船と紙吹雪"),
         dp("mellow", "props", 4, [("mballoons", 5, ct.deco_balloons), ("mconfetti", 6, ct.deco_confetti),
                                   ("mrainbow", 5, ct.deco_rainbow)])),
        ("2024_sunny_beachdeco.zip", "deco", "", L("바닷가 스티커", "Beach Stickers", "海边贴纸", "ビーチスタンプ"),
         L("파라솔과 조개", "Parasol and shells", "遮阳伞和贝壳", "パラソルと貝がら"),
         dp("sunny", "seaside", 5, [("sglasses", 3, ct.deco_sunglasses), ("sparasol", 5, ct.deco_parasol),
                                    ("sshell", 6, ct.deco_shell)])),
        ("2024_tovel_bubbles.zip", "deco", "2", L("말풍선", "Speech Bubbles", "对话气泡", "ふきだし"),
         L("하고 싶은 말", "Say it out loud", "说出想说的话", "言いたいことを"),
         dp("tovel", "bubbles", 0, [("blove", 6, ct.deco_bubble("love", 240)), ("bhi", 6, ct.deco_bubble("hi", 180)),
                                   ("bbest", 6, ct.deco_bubble("best", 240))])),
    ]


EVENTS = [
    ("quenby", L("퀜비 카메라", "Quenby Camera", "Quenby 相机", "クエンビーカメラ"), L("예쁜 셀카 앱", "Cute selfie app", "可爱自拍应用", "かわいい自撮りアプリ")),
    ("tarrowine", L("타로와인 퍼즐", "Tarrowine Puzzle", "Tarrowine 拼图", "タロワインパズル"), L("머리가 말랑말랑", "Brain teasers", "益智小游戏", "あたまの体操")),
    ("ostle", L("오스틀 다이어리", "Ostle Diary", "Ostle 日记", "オストル日記"), L("하루를 기록해요", "Keep your days", "记录每一天", "毎日を記録")),
    ("palvine", L("팔바인 꾸미기", "Palvine Deco", "Palvine 装扮", "パルバインデコ"), L("사진 꾸미기 앱", "Photo decoration", "照片装饰应用", "写真デコアプリ")),
    ("mirrowe", L("미로위 거울", "Mirrowe Mirror", "Mirrowe 镜子", "ミロウミラー"), L("손안의 거울", "A mirror in your hand", "掌上镜子", "手のひらミラー")),
    ("lumvax", L("럼백스 손전등", "Lumvax Light", "Lumvax 手电筒", "ルムバックスライト"), L("밝은 손전등", "A bright torch", "明亮的手电筒", "明るいライト")),
]


# Previews carry a suffix: the app's picture cache names a file by the last part of its
# address, so an icon and a preview must not share a file name.
def preview_picture(previews, colour, dst):
    """A 600 x 880 preview: up to four pictures of the package on a soft card."""
    p = Pic(600, 880)
    p.rrect(0, 0, 600, 880, 40, colour)
    for i in range(6):
        p.circle(60 + i * 100, 840 - (i % 2) * 20, 30, "#FFFFFF55")
    bg = p.save(dst + ".bg.png")
    args = [bg]
    cells = previews[:4]
    if len(cells) == 1:
        slots = [(30, 60, 540, 760)]
    elif len(cells) == 2:
        slots = [(30, 30, 540, 400), (30, 450, 540, 400)]
    else:
        slots = [(20, 40, 270, 380), (310, 40, 270, 380), (20, 460, 270, 380), (310, 460, 270, 380)][:len(cells)]
    for src, (x, y, w, h) in zip(cells, slots):
        args += ["(", src, "-trim", "+repage", "-resize", f"{w}x{h}", ")", "-gravity", "northwest", "-geometry",
                 f"+{x + 0}+{y}", "-composite"]
    convert_png(args, dst)
    os.remove(bg)
    return dst


def event_pictures(tag, files, tmp):
    import ui
    icon = ui.app_icon(tag, 200).save(f"{files}/icons/event_{tag}.png")
    colour, letter = ui.APPS[tag]
    p = Pic(600, 880)
    p.rrect(0, 0, 600, 880, 40, colour)
    p.rrect(150, 180, 450, 700, 40, "#4E4A66")
    p.rrect(166, 200, 434, 680, 28, WHITE)
    p.circle(300, 360, 90, colour)
    p.text(300, 356, letter, 90, WHITE)
    for k in range(3):
        p.rrect(200, 490 + k * 50, 400 - k * 40, 516 + k * 50, 13, GREY_LIGHT)
    ic.heart(p, 470, 150, 80, WHITE)
    ic.star(p, 110, 760, 70, WHITE)
    preview = p.save(f"{files}/previews/event_{tag}_preview.png")
    return icon, preview


# Banners and ad pictures come in one version per language, named NAME_LANG.png; the catalogue
# lists them per language and the server answers the one of the request's language.
LANGS = ("ko", "en", "zh", "ja")


def font_for(lang):
    return BOLD_BY_LANG["jp" if lang == "ja" else lang]


def banner(files, name, colour, titles, glyph, deco_colour):
    paths = {}
    for lang in LANGS:
        title = titles[lang]
        p = Pic(640, 240)
        p.rect(0, 0, 640, 240, colour)
        for i in range(7):
            p.circle(40 + i * 100, 220 + (i % 2) * 20, 40, "#FFFFFF40")
        p.circle(520, 110, 90, "#FFFFFF55")
        glyph(p, 520, 110, 110, deco_colour)
        p.text(40, 96, title[0], 46, WHITE, font_for(lang), anchor="w")
        p.text(40, 156, title[1], 30, "#FFFFFFDD", font_for(lang), anchor="w")
        paths[lang] = os.path.relpath(p.save(f"{files}/banners/{name}_{lang}.png"), files)
    return paths


def ad(files, name, colour, texts, glyph):
    paths = {}
    for lang in LANGS:
        lines = texts[lang]
        p = Pic(640, 720)
        p.rect(0, 0, 640, 720, colour)
        p.circle(320, 300, 190, "#FFFFFF50")
        glyph(p, 320, 300, 260, WHITE)
        p.text(320, 560, lines[0], 52, WHITE, font_for(lang))
        p.text(320, 630, lines[1], 32, "#FFFFFFDD", font_for(lang))
        paths[lang] = os.path.relpath(p.save(f"{files}/ads/{name}_{lang}.png"), files)
    return paths


def generate(sample, tmp):
    files = f"{sample}/files"
    if os.path.isdir(files):
        shutil.rmtree(files)
    for sub in ("icons", "previews", "banners", "ads", "archives"):
        os.makedirs(f"{files}/{sub}")
    records = []
    for code, category, flag, title, sub, pk in body_packages() + deco_packages():
        entries, previews = pk.build(f"{tmp}/shop", "en", ".package/")
        kind = "body" if pk.sets else "deco"
        write_zip(f"{files}/archives/{code}", entries)
        stem = code[:-4]
        card(previews[0], 200, 200, pk.colour, f"{files}/icons/{stem}.png", margin=10)
        preview_picture(previews, pk.colour, f"{files}/previews/{stem}_preview.png")
        records.append({"code": code, "title": title, "subtitle": sub, "type": kind, "category": category,
                        "flag": flag, "price": 0, "downloads": 1000 + 137 * len(records),
                        "icon": f"icons/{stem}.png", "preview": f"previews/{stem}_preview.png",
                        "archive": f"archives/{code}"})
    for tag, title, sub in EVENTS:
        event_pictures(tag, files, tmp)
        records.append({"code": f"event_{tag}", "title": title, "subtitle": sub, "type": tag, "category": "event",
                        "flag": "3" if tag in ("quenby", "ostle") else "", "price": 0, "downloads": 0,
                        "icon": f"icons/event_{tag}.png", "preview": f"previews/event_{tag}_preview.png",
                        "archive": f"archives/event_{tag}.zip"})
    # A web target (action "2") is a path below files/ like the pictures: the server answers it
    # as an address on whatever port it runs.
    banner_web = banner(files, "banner_web", SKY_DARK,
                        L(("켈보리아 소식", "이번 주 새 소식"), ("Kelvoria News", "What's new this week"),
                          ("Kelvoria 新闻", "本周新内容"), ("ケルヴォリア通信", "今週の新着")), ic.bell, BUTTER)
    banners = [
        {"link": "2024_nuri_fairy.zip", "action": "1",
         "image": banner(files, "banner_fairy", MINT,
                         L(("꽃요정", "반짝반짝 새 드레스"), ("Flower Fairy", "New sparkly dresses"),
                           ("花仙子", "闪亮的新裙子"), ("お花の妖精", "キラキラの新しいドレス")), ic.sparkle, BUTTER)},
        {"link": "20130129_pranz_churining.zip", "action": "1",
         "image": banner(files, "banner_hanbok", PINK,
                         L(("한복 나들이", "무료 의상 패키지"), ("Hanbok Day", "Free outfit package"),
                           ("韩服出游", "免费服装套装"), ("韓服でおでかけ", "無料の衣装パック")), ic.heart, WHITE)},
        {"link": banner_web, "action": "2", "image": banner_web},
    ]
    ad_web = ad(files, "ad_web", LAVENDER_DARK,
                L(("켈보리아", "오늘 스티커 사진을 만들어요"), ("Kelvoria", "Make a sticker photo today"),
                  ("Kelvoria", "今天来做贴纸照片"), ("ケルヴォリア", "今日ステッカー写真を作ろう")), ic.star)
    ads = [
        {"id": "ad001", "action": "1", "target": "2024_pranz_wedding.zip",
         "image": ad(files, "ad_wedding", PINK,
                     L(("웨딩 데이", "새 커플 패키지"), ("Wedding Day", "A new couple package"),
                       ("婚礼之日", "全新情侣套装"), ("ウエディング", "新しいカップルパック")), ic.heart)},
        {"id": "ad002", "action": "2", "target": ad_web, "image": ad_web},
    ]
    catalogue = {
        "format": 1,
        "files_path": "/sticker309/files/",
        "user": {"code": "U20130129001", "nickname": "Kelvo"},
        "notice_no": 3,
        "notices": [{"type": "1", "markets": [
            {"market": "GO", "version": "3.0.9", "url": "market://details?id=com.kelvoria.sticker"},
            {"market": "ONE", "version": "3.0.5", "url": "onestore://common/product/0000000001"}]}],
        "ads": ads,
        "banners": banners,
        "packages": sorted(records, key=lambda r: ["top", "new", "event", "deco"].index(r["category"])),
    }
    with open(f"{sample}/catalogue.json", "w", encoding="utf-8") as f:
        json.dump(catalogue, f, ensure_ascii=False, indent=2)
        f.write("\n")
