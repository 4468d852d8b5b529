#!/usr/bin/env python3
"""Times `vistrel text` against its peers on large and small files, and measures its peak memory; with
--pictures, also pictures through the chunker against Debian's decoders and metafiles drawn against ImageMagick.

Every figure of one table comes from one run on one machine: ratios are what count. Inputs come from the shared
samples and their make-large tool where those are present; otherwise the RTF and plain-text files are made here.
"""
import argparse
import json
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SENTENCE = (rb"The quick brown fox jumps over the {\b lazy dog}, and the caf\'e9 on the corner {\i stays open} "
            rb"until the last of its guests has read the evening paper from end to end.")


def make_inputs(folder, shared, megabytes):
    """The large inputs: shared/tools/make-large where it exists, else RTF and text made here."""
    tool = shared / "tools" / "make-large"
    if tool.exists():
        subprocess.run([sys.executable, str(tool), str(folder), str(megabytes)], check=True)
        return
    size = megabytes << 20
    head = rb"{\rtf1\ansi{\fonttbl{\f0\froman Times New Roman;}}\f0\fs24 "
    para = rb"\pard\qj\fi360 " + SENTENCE + b"\\par\n"
    (folder / "large.rtf").write_bytes(head + para * (size // len(para)) + b"}")
    line = b"The quick brown fox jumps over the lazy dog, line after line.\r\n"
    (folder / "large.txt").write_bytes(line * (size // len(line)))


def make_table(path, records):
    """A dBase III table of four fields: a name, an amount, a date and a city, the same record again and again."""
    fields = [(b"NAME", b"C", 20), (b"AMOUNT", b"N", 10), (b"BORN", b"D", 8), (b"CITY", b"C", 15)]
    record_size = 1 + sum(length for _, _, length in fields)
    header_size = 32 + 32 * len(fields) + 1
    head = bytearray(struct.pack("<BBBBIHH", 3, 99, 1, 1, records, header_size, record_size) + bytes(20))
    for name, kind, length in fields:
        head += name.ljust(11, b"\0") + kind + bytes(4) + bytes([length]) + bytes(15)
    record = b" " + b"Person name here".ljust(20) + b"12345.67".rjust(10) + b"19920306" + b"Some city".ljust(15)
    path.write_bytes(bytes(head) + b"\r" + record * records + b"\x1a")


def make_archives(folder):
    """A ZIP archive of 10,000 small entries in 50 folders, and one of a single 50 MB deflated entry."""
    import zipfile
    with zipfile.ZipFile(folder / "many.zip", "w") as z:
        for k in range(10000):
            z.writestr(f"dir{k % 50}/file{k:05}.txt", f"entry {k}\n")
    text = b"".join(b"line %d of a long text that repeats its words, more or less\n" % (k * 7919 % 1000003)
                    for k in range(900000))
    with zipfile.ZipFile(folder / "big.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("big.txt", text[:50 << 20])
    with zipfile.ZipFile(folder / "small.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("small.txt", text[:5 << 20])


def make_lotus_sheet(path, rows):
    """A Lotus 1-2-3 release 2 sheet of four columns: a label, an integer, a number and a date in every row."""
    def record(kind, body):
        return struct.pack("<HH", kind, len(body)) + body
    out = bytearray(record(0, struct.pack("<H", 0x0406)) + record(6, struct.pack("<HHHH", 0, 0, 3, rows - 1)))
    for r in range(rows):
        out += record(15, b"\xff" + struct.pack("<HH", 0, r) + b"'Item name\0")
        out += record(13, b"\xff" + struct.pack("<HHh", 1, r, r % 30000))
        out += record(14, b"\xff" + struct.pack("<HHd", 2, r, r * 1.25))
        out += record(14, b"\x72" + struct.pack("<HHd", 3, r, 33000 + r % 1000))
    path.write_bytes(bytes(out + record(1, b"")))


def make_picture(path, side, levels=256):
    """A PPM of side x side pixels in bands, steps and diagonals, each channel in `levels` levels."""
    step = 255 // max(levels - 1, 1)
    base = bytes((((k * 7) ^ (k >> 5) * 3) % levels) * step for k in range(3 * side + 3 * 4096))
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (side, side))
        for y in range(side):
            at = (y * 3) % 4096 * 3
            out.write(base[at:at + 3 * side])


def make_polylines(path, count):
    """A placeable metafile of `count` three-point polylines over 1000 x 1000 units."""
    records = bytearray()
    for k in range(count):
        x, y = k % 1000, (k // 1000) % 1000
        records += struct.pack("<IHH6h", 10, 0x0325, 3, x, y, x + 5, y + 3, x, y + 6)
    records += struct.pack("<IH", 3, 0)
    words = (18 + len(records)) // 2
    head = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 0, 10, 0)
    key = struct.pack("<IH4hHI", 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1000, 0)
    checksum = 0
    for k in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", key, k)[0]
    path.write_bytes(key + struct.pack("<H", checksum) + head + bytes(records))


def picture_rows(pictures, work, runs):
    """Pictures through the chunker against Debian's decoders, their peak memory, and metafiles drawn."""
    small, large = work / "small.ppm", work / "large.ppm"
    make_picture(small, 512, 6)
    make_picture(large, 4096, 6)
    files = {}
    for name, ppm in (("small", small), ("large", large)):
        tif, jpg, gif = work / f"{name}.tif", work / f"{name}.jpg", work / f"{name}.gif"
        subprocess.run(f"pamtotiff -lzw -truecolor {ppm} > {tif}", shell=True, check=True, stderr=subprocess.DEVNULL)
        subprocess.run(f"cjpeg -quality 90 {ppm} > {jpg}", shell=True, check=True)
        subprocess.run(f"pamtogif {ppm} > {gif}", shell=True, check=True, stderr=subprocess.DEVNULL)
        files[name] = {"TIFF in LZW": (tif, "RF70TIF6 {} 1501", "tifftopnm {}"),
                       "JPEG": (jpg, "RF70TIF6 {} 1535", "djpeg -nosmooth -dct int -ppm {}"),
                       "GIF": (gif, "RF67GIF {}", "giftopnm {}")}
    for kind, (path, ours, theirs) in files["large"].items():
        peer = theirs.split()[0]
        t = mean_seconds([f"{pictures} {ours.format(path)}", theirs.format(path)], runs)
        row(f"a 4096 x 4096 {kind} through the chunker", t[0], [(peer, t[1])], f"no slower than {peer}")
        few = peak_kib(f"{pictures} {files['small'][kind][1].format(files['small'][kind][0])}")
        many = peak_kib(f"{pictures} {ours.format(path)}")
        them = peak_kib(theirs.format(path))
        print(f"{'peak memory, ' + kind + ' 512 and 4096 square':44} | {few / 1024:6.1f} MB | {many / 1024:6.1f} MB"
              f" | {peer} {them / 1024:.1f} MB | flat: bands only")
    return files


def metafile_rows(pictures, shared, work, runs):
    """The largest metafile samples drawn into a bitmap against ImageMagick at its size, and polylines."""
    folder = shared / "samples" / "vector" / "wmf"
    for name, fid, limit in (("libwmf-test.wmf", 5000, 60), ("xmlgraphics-batik-imageWMF.wmf", 1508, None)):
        path = folder / name
        if not path.exists() or not shutil.which("convert"):
            continue
        # ImageMagick's own size where it tells it quickly; it draws the whole file to tell it.
        width, height = "720", "540"
        if limit is None:
            size = subprocess.run(["identify", "-format", "size %w %h\n", str(path)], capture_output=True,
                                  text=True).stdout
            found = re.search(r"^size (\d+) (\d+)$", size, re.M)
            width, height = found.groups() if found else (width, height)
        ours = f"{pictures} RF70WMF {path} {fid} {width} {height}"
        theirs = f"convert {path} ppm:/dev/null"
        if limit is None:
            t = mean_seconds([ours, theirs], runs)
            row(f"{name} drawn at {width} x {height}", t[0], [("convert", t[1])], "no slower than convert")
            continue
        t = mean_seconds([ours], runs)
        try:
            started = time.monotonic()
            subprocess.run(theirs, shell=True, timeout=limit, check=False, stderr=subprocess.DEVNULL)
            peer = time.monotonic() - started
            row(f"{name} drawn at {width} x {height}", t[0], [("convert once", peer)], "no slower than convert")
        except subprocess.TimeoutExpired:
            cells = [f"{name + ' drawn at ' + width + ' x ' + height:44}", f"{t[0] * 1000:9.1f} ms",
                     f"convert over {limit} s (more than {limit / t[0]:.0f}x)", "no slower than convert"]
            print(" | ".join(cells))
    counts = (25000, 50000, 100000)
    commands = []
    for count in counts:
        path = work / f"polylines-{count}.wmf"
        make_polylines(path, count)
        commands.append(f"{pictures} RF70WMF {path} 1508 1000 1000")
    t = mean_seconds(commands, runs)
    cells = [f"{'25,000, 50,000, 100,000 polylines drawn':44}"] + [f"{s * 1000:9.1f} ms" for s in t]
    cells.append(f"ratios {t[1] / t[0]:.2f}, {t[2] / t[1]:.2f} | linear: about 2 each")
    print(" | ".join(cells))


def make_excel_sheet(path, rows, columns=12):
    """An Excel 2 worksheet of numbers, rows by columns, each cell a NUMBER record."""
    out = bytearray(struct.pack("<HHHH", 0x0009, 4, 2, 0x10))
    out += struct.pack("<HHHHHH", 0x0000, 8, 0, rows, 0, columns)
    for r in range(rows):
        for c in range(columns):
            out += struct.pack("<HHHH", 0x0003, 15, r, c) + bytes(3) + struct.pack("<d", r * 100 + c + 0.25)
    out += struct.pack("<HH", 0x000A, 0)
    path.write_bytes(bytes(out))


def make_script_sheet(path, rows, columns=12):
    """The same shape as a script of the test tree's grid filter: the engine without a file format's costs."""
    path.write_text("VSCRIPT GRID\ncells %d 8\nread\n%d*rows 0 %d\neof\n" % (columns, rows, columns))


def grid_figures(program, module, one, full, eighth, scratch):
    """The figures grid_speed prints, by name, in processor seconds."""
    done = subprocess.run([program, str(module), str(one), str(full), str(eighth), str(scratch)],
                          capture_output=True, text=True, check=True)
    return {name: float(value) for name, value in (line.split() for line in done.stdout.splitlines())}


def grid_rows(args, work):
    """The spreadsheet engine: first screens, pages, and the work that grows with the cells, beside LibreOffice."""
    v = args.vistrel
    sheets = {}
    for rows in (1, 8192, 65535):
        sheets[rows] = work / ("sheet-%d.xls" % rows)
        make_excel_sheet(sheets[rows], rows)
        script = work / ("sheet-%d.scr" % rows)
        make_script_sheet(script, rows)
        sheets["script", rows] = script
    for label, module, key in (("script sheet", args.grid_script, "script"), ("Excel 2 sheet", args.grid_excel, "")):
        if not module:
            continue
        pick = (lambda rows, key=key: sheets[key, rows] if key else sheets[rows])
        f = grid_figures(args.grid, module, pick(1), pick(65535), pick(8192), work)
        print(f"{'first screen, 65,535 rows / one row (' + label + ')':44} | {f['first_screen_full'] * 1000:7.2f} ms"
              f" / {f['first_screen_one_row'] * 1000:7.2f} ms ({f['first_screen_full'] / f['first_screen_one_row']:5.2f}x)"
              " | at most 1.5x")
        print(f"{'a paint more, 65,535 rows / one row':44} | {f['repaint_full'] * 1000:7.2f} ms"
              f" / {f['repaint_one_row'] * 1000:7.2f} ms")
        print(f"{'50 pages down, near the end / the start':44} | {f['pages_near_end'] * 1000:7.1f} ms"
              f" / {f['pages_near_start'] * 1000:7.1f} ms ({f['pages_near_end'] / f['pages_near_start']:5.2f}x)"
              " | within 2x")
        for work_name, key_name in (("select all and copy", "copy"), ("save as RTF", "save"), ("print", "print")):
            small, large = f[key_name + "_eighth"], f[key_name + "_full"]
            print(f"{work_name + ', 8x the cells (' + label + ')':44} | {small * 1000:7.1f} ms -> "
                  f"{large * 1000:8.1f} ms ({large / small:5.2f}x) | at most 10x")
    big = sheets[65535]
    if shutil.which("soffice"):
        profile = work / "profile"
        lo = f"soffice -env:UserInstallation=file://{profile} --headless --convert-to"
        out = f"--outdir {work / 'lo'} {big}"
        t = mean_seconds([f"{v} rtf {big} {work / 'big.rtf'}", f"{v} print {big} {work / 'big.pdf'}",
                          f"{lo} csv {out}", f"{lo} pdf {out}"], max(1, args.runs // 2))
        row("the 65,535-row Excel 2 sheet as RTF", t[0], [("LibreOffice to CSV", t[2])], "beside LibreOffice")
        row("the 65,535-row Excel 2 sheet printed", t[1], [("LibreOffice to PDF", t[3])], "beside LibreOffice")


def mean_seconds(commands, runs):
    """hyperfine's mean time of each command, in seconds, measured together."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs), "--export-json",
                        out.name, *commands], check=True, stdout=subprocess.DEVNULL)
        results = json.load(open(out.name))["results"]
    return [r["mean"] for r in results]


def peak_kib(command):
    """The peak resident memory of a command, from GNU time."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command + " >/dev/null"], capture_output=True,
                          text=True)
    return int(done.stderr.strip().splitlines()[-1])


def row(work, ours, peers, goal):
    cells = [f"{work:44}", f"{ours * 1000:9.1f} ms"]
    for name, seconds in peers:
        cells.append(f"{name} {seconds * 1000:8.1f} ms ({seconds / ours:5.1f}x)")
    cells.append(goal)
    print(" | ".join(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vistrel", required=True)
    parser.add_argument("--viewer", help="bench/view_to_end of the same build: the viewer read to the end")
    parser.add_argument("--fields", help="bench/fields_to_end of the same build: a database read into field sections")
    parser.add_argument("--archive", help="bench/zip_to_end of the same build: an archive listed, an entry extracted")
    parser.add_argument("--pictures", help="bench/picture_to_end of the same build: pictures read to the end")
    parser.add_argument("--engine-host", help="tests/engine_host of the same build: the archive engine's listing")
    parser.add_argument("--grid", help="bench/grid_speed of the same build: the spreadsheet engine's costs")
    parser.add_argument("--grid-excel", help="the Excel filter module (its path without .DLL) for --grid")
    parser.add_argument("--grid-script", help="the test tree's grid script filter module (its path) for --grid")
    parser.add_argument("--shared", type=Path, default=Path(__file__).resolve().parents[2] / "shared")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    v = args.vistrel
    work = Path(tempfile.mkdtemp(prefix="vistrel-bench-"))
    try:
        make_inputs(work, args.shared, 8)
        big = work / "big"
        big.mkdir()
        make_inputs(big, args.shared, 64)
        samples = args.shared / "samples" / "wordproc"
        print("work | vistrel text | peers (peer time / ours) | must reach")
        rtf = work / "large.rtf"
        t = mean_seconds([f"{v} text {rtf}", f"catdoc {rtf}", f"iconv -c -f cp1252 -t utf-8 {rtf}"], args.runs)
        row("text of the large RTF file (8 MB)", t[0], [("catdoc", t[1]), ("iconv", t[2])], "3x catdoc")
        for name in ("large-5.wp", "large-6.wpd"):
            path = work / name
            if path.exists() and shutil.which("wpd2text"):
                t = mean_seconds([f"{v} text {path}", f"wpd2text {path}",
                                  f"iconv -c -f cp1252 -t utf-8 {path}"], args.runs)
                row(f"text of {name} (8 MB)", t[0], [("wpd2text", t[1]), ("iconv", t[2])], "10x wpd2text")
        doc = samples / "word-6" / "poi-Bug50955.doc"
        if doc.exists():
            t = mean_seconds([f"{v} text {doc}", f"antiword {doc}"], args.runs * 4)
            row("text of word-6/poi-Bug50955.doc", t[0], [("antiword", t[1])], "2x antiword")
        page = samples / "wordperfect-5" / "fits-WordPerfect5_2.wp"
        rtf_page = samples / "rtf" / "abiword-1207.rtf"
        if page.exists():
            commands = [f"{v} text {page}", f"wpd2text {page}"]
            if rtf_page.exists():
                commands.append(f"catdoc {rtf_page}")
            t = mean_seconds(commands, args.runs * 40)
            peers = [("wpd2text", t[1])] + ([("catdoc on a one-page RTF", t[2])] if len(t) > 2 else [])
            row("one-page WordPerfect file, whole process", t[0], peers, "no slower than wpd2text")
        small, large = peak_kib(f"{v} text {work / 'large.rtf'}"), peak_kib(f"{v} text {big / 'large.rtf'}")
        print(f"{'peak memory of vistrel text, 8 MB and 64 MB':44} | {small / 1024:6.1f} MB | {large / 1024:6.1f} MB"
              " | under 8 MB, the same for both")
        if args.viewer and page.exists():
            one = peak_kib(f"{args.viewer} {page}")
            for name in ("large.rtf", "large-6.wpd"):
                if (big / name).exists():
                    whole = peak_kib(f"{args.viewer} {big / name}")
                    print(f"{'peak memory of the viewer read to the end':44} | one page {one / 1024:6.1f} MB | "
                          f"64 MB {name} {whole / 1024:6.1f} MB (+{(whole - one) / 1024:.1f} MB) | at most 8 MB above")
        if args.fields:
            table = work / "million.dbf"
            make_table(table, 1000000)
            reader = f"/usr/bin/python3 -c 'import dbfread, sys; sum(1 for _ in dbfread.DBF(sys.argv[1]))' {table}"
            t = mean_seconds([f"{args.fields} RF60DBS {table}", reader], args.runs)
            row("a dBase table of 1,000,000 records to the end", t[0], [("dbfread", t[1])], "10x dbfread")
            small = work / "thousand.dbf"
            make_table(small, 1000)
            few, many = peak_kib(f"{args.fields} RF60DBS {small}"), peak_kib(f"{args.fields} RF60DBS {table}")
            print(f"{'peak memory, 1,000 and 1,000,000 records':44} | {few / 1024:6.1f} MB | {many / 1024:6.1f} MB"
                  " | flat")
        if args.archive and shutil.which("unzip"):
            make_archives(work)
            many, big, out = work / "many.zip", work / "big.zip", work / "entry.out"
            t = mean_seconds([f"{args.archive} {many}", f"unzip -Z {many}"], args.runs)
            row("listing an archive of 10,000 entries", t[0], [("unzip -Z", t[1])], "2x unzip -Z")
            t = mean_seconds([f"{args.archive} {big} 0 {out}", f"unzip -p {big} > {out}"], args.runs)
            row("extracting a 50 MB deflated entry", t[0], [("unzip -p", t[1])], "2x unzip -p")
            if args.engine_host:
                listing = work / "listing.txt"
                t = mean_seconds([f"{args.engine_host} QE59ARC {many} copy {listing}", f"unzip -Z {many}"], args.runs)
                row("the archive engine's listing of 10,000 entries", t[0], [("unzip -Z", t[1])], "2x unzip -Z")
            small = peak_kib(f"{args.archive} {work / 'small.zip'} 0 {out}")
            large = peak_kib(f"{args.archive} {big} 0 {out}")
            print(f"{'peak memory extracting 5 MB and 50 MB':44} | {small / 1024:6.1f} MB | {large / 1024:6.1f} MB"
                  " | flat")
        if shutil.which("soffice"):
            sheet, few_rows = work / "rows.wk1", work / "few.wk1"
            make_lotus_sheet(sheet, 65535)
            make_lotus_sheet(few_rows, 1000)
            office = (f"soffice -env:UserInstallation=file://{work}/office --headless --convert-to csv "
                      f"--outdir {work}/office {sheet}")
            t = mean_seconds([f"{v} rtf {sheet} {work / 'rows.rtf'}", office], args.runs)
            row("a sheet of 65,535 rows saved as RTF", t[0], [("LibreOffice to CSV", t[1])], "20x LibreOffice")
            few, many = peak_kib(f"{v} rtf {few_rows} {work / 'few.rtf'}"), peak_kib(f"{v} rtf {sheet} {work / 'rows.rtf'}")
            print(f"{'peak memory of vistrel rtf, 1,000 and 65,535 rows':44} | {few / 1024:6.1f} MB | "
                  f"{many / 1024:6.1f} MB | flat")
        if args.pictures:
            picture_rows(args.pictures, work, args.runs)
            metafile_rows(args.pictures, args.shared, work, args.runs)
        if args.grid:
            grid_rows(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
