#!/usr/bin/env python3
"""Damages every sample and fixture and sends each variant down the road a user takes with such a file.

The filter check reads a damaged file through one filter; a user meets it through the view window and the
engines. So every file of every family is cut short and scrambled, in variants drawn from a fixed seed, and
each variant goes through the commands a user would run on a file of its family:

    documents, sheets          vistrel print FILE OUT.pdf, vistrel rtf FILE OUT.rtf
    drawings                   vistrel print FILE OUT.pdf
    databases                  engine_host QE60DB FILE walk OUT.rtf (paint, last record and back, copy, save)
    bitmaps                    engine_host - FILE pnm OUT.pnm
    archives                   engine_host QE59ARC FILE extract DIR

A file's family is that of the format identification gives the undamaged file (a picture format by its folder
where that says drawing or bitmap, else both roads). Each run must end with a status of 0, 1 or 2: a signal, a
sanitizer's report, another status, or running out of processor time (a hang: the bound is far above what the
slowest honest variant takes) is a fault. Faulty variants are kept in the finds folder when one is given.

    engine_damage.py --vistrel V --host H --source DIR [--samples DIR] [--variants N] [--share S]
                     [--seed N] [--jobs N] [--cpu-seconds N] [--finds DIR]

--variants gives the variants made of each file (8); --share runs a fixed share of them (the same ones on every
run with one seed). Exits 0 when no run faulted, 1 otherwise, 77 when there is nothing to run.
"""
import argparse
import hashlib
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path

# A sanitizer's report exits with this status, which no command of ours gives.
SANITIZER_STATUS = 86
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:")
# The leak checker's own tracer fails on some runs (a crash in its scan of the roots, never in our code); such a
# run is made again, and where it fails again it is made without the leak check, the other checks still in force.
TRACER_FAILED = b"LeakSanitizer has encountered a fatal error"
TRIES = 2
GOOD_STATUSES = (0, 1, 2)
LARGEST_SEED = 4 << 20  # bytes; a larger file makes variants that only the slowest runs would take
SKIPPED_NAMES = (".expected", ".tsv", ".md", ".cpp", ".h", ".py")  # expectations, notes and fixture recipes


@dataclass(frozen=True)
class Road:
    """One command a user runs on a file: the program, and the arguments around FILE and OUT."""
    name: str
    host: bool  # engine_host rather than vistrel
    before: tuple
    after: tuple
    out: str  # the name of what it writes, in a folder of its own


PRINT = Road("print", False, ("print",), (), "out.pdf")
RTF = Road("rtf", False, ("rtf",), (), "out.rtf")
WALK = Road("walk", True, ("QE60DB",), ("walk",), "out.rtf")
PNM = Road("pnm", True, ("-",), ("pnm",), "out.pnm")
EXTRACT = Road("extract", True, ("QE59ARC",), ("extract",), "entries")

ROADS_OF_FAMILY = {
    "document": (PRINT, RTF),
    "sheet": (PRINT, RTF),
    "drawing": (PRINT,),
    "database": (WALK,),
    "bitmap": (PNM,),
    "picture": (PRINT, PNM),  # a picture format whose folder does not say which
    "archive": (EXTRACT,),
}


# The family of a sample that identification does not name, by the folder it sits in.
FAMILY_OF_FOLDER = {"wordproc": "document", "sheet": "sheet", "database": "database", "vector": "drawing",
                    "bitmap": "bitmap"}


def family_of(format_id, path):
    """The family of an undamaged file, from the format identification gives it. A file it leaves unknown takes
    its sample folder's family, or else is a document: a view shows an unknown file as its text."""
    parts = Path(path).parts
    if format_id in (0, 1999, 4001):
        return FAMILY_OF_FOLDER.get(parts[1], "document") if parts[0] == "samples" else "document"
    if 1000 <= format_id <= 1099 or format_id in (1800, 1801, 4000):
        return "document"
    if 1200 <= format_id <= 1299:
        return "database"
    if 1400 <= format_id <= 1499:
        return "sheet"
    if 1802 <= format_id <= 1804:
        return "archive"
    if 1500 <= format_id <= 1599 or 5000 <= format_id <= 5004:
        if set(parts) & {"vector", "cgm", "wmf"}:
            return "drawing"
        if "bitmap" in parts:
            return "bitmap"
        return "picture"
    return None  # a format of no family shown here: sound, video, forms


@dataclass
class Variant:
    original: Path
    family: str
    index: int
    how: str
    data: bytes


def damaged(data, rng):
    """One damaged copy of data and what was done: cut short, bytes scrambled, a stretch dropped, or both."""
    size = len(data)
    kind = rng.randrange(4)
    if kind == 0 or size < 8:
        at = rng.randrange(max(size, 1))
        return data[:at], f"cut at {at}"
    if kind == 1:
        out = bytearray(data)
        count = rng.randint(1, max(1, size // 256))
        first = rng.randrange(size)
        for _ in range(count):
            out[rng.randrange(size)] = rng.randrange(256)
        out[first] = rng.randrange(256)
        return bytes(out), f"{count + 1} bytes scrambled"
    if kind == 2:
        start = rng.randrange(size)
        end = min(size, start + rng.randint(1, max(1, size // 8)))
        return data[:start] + data[end:], f"bytes {start} to {end} dropped"
    out = bytearray(data[: rng.randrange(size // 2, size)])
    for _ in range(rng.randint(1, 8)):
        out[rng.randrange(len(out))] = rng.choice((0x00, 0xFF, 0x7F, 0x80, rng.randrange(256)))
    return bytes(out), f"cut at {len(out)}, bytes scrambled"


def chosen(seed, name, index, share):
    """Whether the variant is in the share run, the same on every run with one seed."""
    digest = hashlib.sha1(f"{seed}:{name}:{index}".encode()).digest()
    return int.from_bytes(digest[:8], "big") < share * (1 << 64)


def variants_of(original, name, family, args):
    data = original.read_bytes()
    rng = random.Random(f"{args.seed}:{name}")
    for index in range(args.variants):
        bytes_, how = damaged(data, rng)  # drawn for every index, so that a share changes no variant
        if chosen(args.seed, name, index, args.share):
            yield Variant(original, family, index, how, bytes_)


def seed_files(source, samples):
    """Every sample and fixture, by its name relative to its folder."""
    folders = [("fixtures", source / "tests" / "fixtures")]
    if samples:
        folders.append(("samples", samples))
    files = []
    for prefix, folder in folders:
        for path in sorted(folder.rglob("*")):
            if not path.is_file() or path.name == "CMakeLists.txt" or path.name.endswith(SKIPPED_NAMES):
                continue
            if path.stat().st_size <= LARGEST_SEED:
                files.append((f"{prefix}/{path.relative_to(folder)}", path))
    return files


def identify(vistrel, files):
    """The format id identification gives each file."""
    ids = {}
    for start in range(0, len(files), 200):
        paths = [str(p) for _, p in files[start:start + 200]]
        done = subprocess.run([vistrel, "id", *paths], capture_output=True, check=False)
        for line in done.stdout.decode("latin-1").splitlines():
            fields = line.split("\t")
            if len(fields) >= 3 and fields[0].isdigit():
                ids[fields[-1]] = int(fields[0])
    return ids


@dataclass
class Outcome:
    variant: Variant
    road: Road
    cpu: float
    fault: str = ""
    report: bytes = b""
    leaks_unchecked: bool = False


def limited(cpu_seconds):
    def apply():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + 5))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def judge(status, report, cpu, cpu_seconds, wall_out):
    if wall_out:
        return "still running, without using the processor, long after its bound"
    if os.WIFSIGNALED(status):
        number = os.WTERMSIG(status)
        if number in (signal.SIGXCPU, signal.SIGKILL) and cpu >= cpu_seconds:
            return f"still running after {cpu_seconds} s of processor time"
        return f"killed by {signal.Signals(number).name}"
    code = os.WEXITSTATUS(status)
    if code == SANITIZER_STATUS or any(mark in report for mark in SANITIZER_MARKS):
        return "sanitizer report"
    if code not in GOOD_STATUSES:
        return f"exit status {code}"
    return ""


def run_one(variant, road, args, scratch):
    for _ in range(TRIES):
        outcome = run_once(variant, road, args, scratch, args.environment)
        if TRACER_FAILED not in outcome.report:
            return outcome
    unchecked = dict(args.environment, ASAN_OPTIONS=args.environment["ASAN_OPTIONS"] + ":detect_leaks=0")
    outcome = run_once(variant, road, args, scratch, unchecked)
    outcome.leaks_unchecked = True
    return outcome


def run_once(variant, road, args, scratch, env):
    folder = Path(tempfile.mkdtemp(dir=scratch))
    try:
        file = folder / ("in" + variant.original.suffix)
        file.write_bytes(variant.data)
        out = folder / road.out
        if road is EXTRACT:
            out.mkdir()
        program = args.host if road.host else args.vistrel
        command = [program, *road.before, str(file), *road.after, str(out)]
        with open(folder / "stderr", "w+b") as err:
            child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                     cwd=folder, env=env, preexec_fn=limited(args.cpu_seconds),
                                     start_new_session=True)
            wall_out = threading.Event()

            def stop():
                wall_out.set()
                os.killpg(child.pid, signal.SIGKILL)
            timer = threading.Timer(args.cpu_seconds * 4 + 120, stop)
            timer.start()
            _, status, usage = os.wait4(child.pid, 0)
            timer.cancel()
            child.returncode = status  # waited for here, so that Popen does not wait again
            err.seek(0)
            report = err.read()
        cpu = usage.ru_utime + usage.ru_stime
        fault = judge(status, report, cpu, args.cpu_seconds, wall_out.is_set())
        return Outcome(variant, road, cpu, fault, report if fault else b"")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def keep_find(outcome, finds, name):
    digest = hashlib.sha1(outcome.variant.data).hexdigest()
    folder = finds / outcome.road.name
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"{digest}{outcome.variant.original.suffix}").write_bytes(outcome.variant.data)
    (folder / f"{digest}.why").write_text(f"{name} variant {outcome.variant.index} ({outcome.variant.how}): "
                                          f"{outcome.fault}\n" + outcome.report.decode("latin-1")[-4000:])


def environment(scratch):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = f"exitcode={SANITIZER_STATUS}:detect_leaks=1" + (
        ":" + env["ASAN_OPTIONS"] if env.get("ASAN_OPTIONS") else "")
    env["UBSAN_OPTIONS"] = f"exitcode={SANITIZER_STATUS}:halt_on_error=1:print_stacktrace=1" + (
        ":" + env["UBSAN_OPTIONS"] if env.get("UBSAN_OPTIONS") else "")
    # The view window's options and the printer's settings live in a configuration home of the run's own.
    env["XDG_CONFIG_HOME"] = str(scratch / "config")
    (scratch / "config").mkdir()
    return env


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--vistrel", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--samples", type=Path)
    parser.add_argument("--variants", type=int, default=8)
    parser.add_argument("--share", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    # A damaged sheet printed as a storm of pages (a PDF of 100 MB) takes some 500 s under the sanitizers; a
    # run that is still going long after that is taken for a hang.
    parser.add_argument("--cpu-seconds", type=int, default=1200)
    parser.add_argument("--finds", type=Path)
    args = parser.parse_args()
    args.vistrel, args.host = (str(Path(program).resolve()) for program in (args.vistrel, args.host))
    return args


def samples_folder(args):
    samples = args.samples or Path(os.environ.get("VISTREL_SAMPLES", args.source / ".." / "shared" / "samples"))
    if (samples / "index.tsv").is_file():
        return samples
    if os.environ.get("CI"):
        sys.exit(f"the shared samples are absent under CI ({samples})")
    print(f"the shared samples are absent ({samples}): the fixtures alone are damaged")
    return None


@dataclass
class Tally:
    variants: int = 0
    runs: int = 0
    faults: int = 0
    leaks_unchecked: int = 0
    cpu: float = 0.0
    slowest: list = field(default_factory=list)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    args = arguments()
    files = seed_files(args.source, samples_folder(args))
    ids = identify(args.vistrel, files)
    work = []
    for name, path in files:
        family = family_of(ids.get(str(path), 0), name)
        if family is None:
            continue
        for variant in variants_of(path, name, family, args):
            work.extend((name, variant, road) for road in ROADS_OF_FAMILY[family])
    if not work:
        print("engine damage: nothing to run")
        return 77
    tallies = {family: Tally() for family in ROADS_OF_FAMILY}
    counted = set()
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = Path(scratch_name)
        args.environment = environment(scratch)
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [(name, pool.submit(run_one, variant, road, args, scratch)) for name, variant, road in work]
            for name, future in futures:
                outcome = future.result()
                tally = tallies[outcome.variant.family]
                key = (name, outcome.variant.index)
                if key not in counted:
                    counted.add(key)
                    tally.variants += 1
                tally.runs += 1
                tally.leaks_unchecked += outcome.leaks_unchecked
                tally.cpu += outcome.cpu
                tally.slowest = sorted(tally.slowest + [(outcome.cpu, outcome.road.name, name)], reverse=True)[:3]
                if outcome.fault:
                    tally.faults += 1
                    print(f"{outcome.road.name} {name} variant {outcome.variant.index} ({outcome.variant.how}): "
                          f"{outcome.fault}")
                    print("\n".join(outcome.report.decode("latin-1").splitlines()[:40]))
                    if args.finds:
                        keep_find(outcome, args.finds, name)
    print(f"\n{'family':<10} {'variants':>8} {'runs':>6} {'faults':>6} {'cpu s':>8}  slowest runs (cpu s)")
    for family, t in tallies.items():
        if t.runs:
            slowest = ", ".join(f"{cpu:.1f} {road} {name}" for cpu, road, name in t.slowest)
            print(f"{family:<10} {t.variants:>8} {t.runs:>6} {t.faults:>6} {t.cpu:>8.0f}  {slowest}")
    total = sum(t.faults for t in tallies.values())
    unchecked = sum(t.leaks_unchecked for t in tallies.values())
    if unchecked:
        print(f"{unchecked} runs were checked without the leak checker, whose own tracer failed on them")
    print(f"engine damage: {len(counted)} variants of {len(files)} files, {len(work)} runs, {total} faults "
          f"(seed {args.seed}, {args.variants} variants a file, share {args.share})")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
