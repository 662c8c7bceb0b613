#!/usr/bin/python3
"""Draws the two luma marks and writes src/overlay/masks.cpp.

    python3 tools/make_masks.py [--preview DIR]

The tables are checked into the tree so the build never needs Python or a
font; rerun this after changing the artwork and commit both together.
"""

import argparse
import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    # Pillow usually comes from the distribution package, which only the
    # system interpreter sees; a pyenv or venv python3 in PATH would hide it.
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("make_masks.py: needs Pillow (Debian: apt-get install python3-pil)")

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "src", "overlay", "masks.cpp")

LOGO_TEXT = "dpx2raw"
LOGO_ROWS, LOGO_COLUMNS = 40, 277
# The badge sits on rows 0-4 of the logo's box, so the lettering starts below.
LOGO_INK = (5, 38, 7, 267)  # first row, last row, first column, last column
# Extra space between letters, in em. The box is much wider than the word's
# natural shape; spacing absorbs part of that so the glyphs stretch less.
LOGO_TRACKING = 0.05

BADGE_ROWS, BADGE_COLUMNS = 40, 74
BADGE_DRAWN = (6, 35, 3, 69)
BADGE_GREY = 230
BADGE_DRAWN_ABOVE = 128  # the blender skips cells at or below this
SUPER = 16  # badge supersampling factor; edges come from area coverage


def fail(message):
    sys.exit("make_masks.py: " + message)


def extent(cells, drawn):
    """(first row, last row, first column, last column) of drawn cells."""
    rows = [r for r, row in enumerate(cells) if any(drawn(v) for v in row)]
    columns = [c for c in range(len(cells[0])) if any(drawn(row[c]) for row in cells)]
    if not rows:
        return None
    return (rows[0], rows[-1], columns[0], columns[-1])


def image_cells(image):
    w, h = image.size
    data = list(image.getdata())
    return [data[r * w:(r + 1) * w] for r in range(h)]


def draw_logo():
    font = ImageFont.truetype(FONT, 400)
    tracking = LOGO_TRACKING * 400
    advance = sum(font.getlength(ch) for ch in LOGO_TEXT) + tracking * (len(LOGO_TEXT) - 1)
    canvas = Image.new("L", (int(advance) + 400, 800), 0)
    pen = ImageDraw.Draw(canvas)
    x = 200.0
    for ch in LOGO_TEXT:
        pen.text((round(x), 200), ch, font=font, fill=255)
        x += font.getlength(ch) + tracking
    ink = canvas.crop(canvas.getbbox())

    top, bottom, left, right = LOGO_INK
    w, h = right - left + 1, bottom - top + 1
    # Area averaging gives each cell its true coverage, so a plain half
    # threshold keeps stroke weights even and leaves no ringing behind.
    coverage = image_cells(ink.resize((w, h), Image.Resampling.BOX))
    bits = [[255 if v >= 128 else 0 for v in row] for row in coverage]

    # A round or slanted extreme (the bowl of d, the last stroke of w) can
    # cover less than half of the outermost cell line; give that line its
    # best-covered cells so the word still touches all four sides of the box.
    def promote(line):
        values = [coverage[r][c] for r, c in line]
        if max(values) == 0:
            fail("logo: an edge of the ink box has no coverage at all")
        if not any(bits[r][c] for r, c in line):
            for (r, c), v in zip(line, values):
                if v == max(values):
                    bits[r][c] = 255

    promote([(0, c) for c in range(w)])
    promote([(h - 1, c) for c in range(w)])
    promote([(r, 0) for r in range(h)])
    promote([(r, w - 1) for r in range(h)])

    cells = [[0] * LOGO_COLUMNS for _ in range(LOGO_ROWS)]
    for r in range(h):
        cells[top + r][left:left + w] = bits[r]
    return cells


def draw_badge():
    s = SUPER
    top, bottom, left, right = BADGE_DRAWN
    shape = Image.new("L", (BADGE_COLUMNS * s, BADGE_ROWS * s), 0)
    pen = ImageDraw.Draw(shape)

    # The outer edge runs through the middle of the cells just outside the
    # drawn box: they get half coverage (below the blend cut) and soften the
    # border, while the first cells inside are fully covered.
    outer = ((left - 0.5) * s, (top - 0.5) * s, (right + 1.5) * s, (bottom + 1.5) * s)
    stroke = 3.5 * s
    radius = 7 * s
    inner = (outer[0] + stroke, outer[1] + stroke, outer[2] - stroke, outer[3] - stroke)
    pen.rounded_rectangle([round(v) for v in (outer[0], outer[1], outer[2] - 1, outer[3] - 1)],
                          radius=round(radius), fill=255)
    pen.rounded_rectangle([round(v) for v in (inner[0], inner[1], inner[2] - 1, inner[3] - 1)],
                          radius=round(radius - stroke), fill=0)

    # Letters: cap height about 18 rows, centred in the box's opening.
    cap_rows = 18
    font = ImageFont.truetype(FONT, round(cap_rows * s / 0.729))
    gap = 1.5 * s
    boxes = [font.getbbox(ch) for ch in "HD"]
    widths = [b[2] - b[0] for b in boxes]
    total = sum(widths) + gap
    cx = (inner[0] + inner[2]) / 2
    cy = (inner[1] + inner[3]) / 2
    x = cx - total / 2
    for ch, b, wd in zip("HD", boxes, widths):
        y = cy - (b[1] + b[3]) / 2
        pen.text((round(x - b[0]), round(y)), ch, font=font, fill=255)
        x += wd + gap

    coverage = shape.resize((BADGE_COLUMNS, BADGE_ROWS), Image.Resampling.BOX)
    return [[(v * BADGE_GREY + 127) // 255 for v in row] for row in image_cells(coverage)]


def check(cells, rows, columns, name):
    if len(cells) != rows or any(len(row) != columns for row in cells):
        fail(f"{name}: table is not {rows} x {columns}")
    if any(not 0 <= v <= 255 for row in cells for v in row):
        fail(f"{name}: value outside 0..255")


def verify(logo, badge):
    check(logo, LOGO_ROWS, LOGO_COLUMNS, "corner_logo")
    check(badge, BADGE_ROWS, BADGE_COLUMNS, "hd_badge")
    values = {v for row in logo for v in row}
    if values != {0, 255}:
        fail(f"corner_logo: values must be exactly {{0, 255}}, got {sorted(values)}")
    got = extent(logo, lambda v: v == 255)
    if got != LOGO_INK:
        fail(f"corner_logo: ink spans {got}, want {LOGO_INK}")
    got = extent(badge, lambda v: v > BADGE_DRAWN_ABOVE)
    if got != BADGE_DRAWN:
        fail(f"hd_badge: drawn cells span {got}, want {BADGE_DRAWN}")
    soft = {v for row in badge for v in row if 0 < v < BADGE_GREY}
    if not soft:
        fail("hd_badge: no anti-aliased edge values")


def table(name, cells):
    lines = [f"const int32_t {name}[{len(cells)}][{len(cells[0])}] = {{"]
    for row in cells:
        lines.append("    {" + ",".join(f"{v:3d}" for v in row) + "},")
    lines.append("};")
    lines.append(f"const int32_t {name}_rows = {len(cells)};")
    lines.append(f"const int32_t {name}_columns = {len(cells[0])};")
    return "\n".join(lines)


def source(logo, badge):
    return "\n".join([
        "// Generated by tools/make_masks.py; do not edit by hand, rerun the script.",
        f"// \"{LOGO_TEXT}\" and \"HD\" set in {os.path.basename(FONT)}.",
        "",
        "#include \"overlay/masks.h\"",
        "",
        "namespace dpx2raw {",
        "",
        "// clang-format off",
        table("corner_logo", logo),
        "",
        table("hd_badge", badge),
        "// clang-format on",
        "",
        "}  // namespace dpx2raw",
        "",
    ])


def to_image(cells):
    image = Image.new("L", (len(cells[0]), len(cells)))
    image.putdata([v for row in cells for v in row])
    return image


def write_previews(directory, logo, badge):
    os.makedirs(directory, exist_ok=True)
    zoom = 6
    for name, cells in (("corner_logo", logo), ("hd_badge", badge)):
        image = to_image(cells)
        image.resize((image.width * zoom, image.height * zoom), Image.Resampling.NEAREST).save(
            os.path.join(directory, name + ".png"))

    # The bottom-right corner of a 1280 x 720 frame, placed and blended as
    # apply_marks does it, over a mid-grey and a dark background.
    width, height = 360, 120
    panels = []
    for background in (128, 24):
        frame = [[background] * width for _ in range(height)]
        for cells, bottom_margin, drawn in ((logo, 10, lambda v: v == 255),
                                            (badge, 45, lambda v: v > BADGE_DRAWN_ABOVE)):
            top = height - len(cells) - bottom_margin
            left = width - len(cells[0]) - 10
            for r, row in enumerate(cells):
                for c, v in enumerate(row):
                    if drawn(v):
                        p = frame[top + r][left + c]
                        frame[top + r][left + c] = (p + v) >> 1
        panels.append(to_image(frame))
    combined = Image.new("L", (width, height * 2))
    for i, panel in enumerate(panels):
        combined.paste(panel, (0, i * height))
    zoom = 3
    combined.resize((width * zoom, height * 2 * zoom), Image.Resampling.NEAREST).save(
        os.path.join(directory, "combined.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged PNG previews")
    args = parser.parse_args()

    logo = draw_logo()
    badge = draw_badge()
    verify(logo, badge)
    with open(OUTPUT, "w", newline="\n") as out:
        out.write(source(logo, badge))
    if args.preview:
        write_previews(args.preview, logo, badge)


if __name__ == "__main__":
    main()
