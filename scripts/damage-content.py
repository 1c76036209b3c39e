#!/usr/bin/env python3
"""Runs the game on copies of the sample disc in which one word of a UI set,
of the harbour's props (Tracks/harbour_cameras.vif) or of a sound
description is changed at random, and checks that every run ends as the game
promises, within the time limit:

- status 0: the run did what it was asked (a whole race, or the menus'
  walk), and whatever a loader refused or put right on the way is said on
  standard error ("kart: <file>: <reason>");
- status 1: one or more such lines say why the run could not go on;

never status 3 (the heaps exhausted) or another status, never a heap dump,
and never a refusal that only a debug channel tells of.

A UI set's word is changed inside its unpacked files (a package is unpacked,
changed and packed again, so that the change reaches the UI loader rather
than the inflater); the props' file has one 32-bit word changed; a sound
description one word of its text (a name, a number or a tag) replaced.

Usage: scripts/damage-content.py [--build DIR] [--count N] [--seed S]
                                 [--jobs J] [--limit SECONDS] [--kinds KIND...]

--build is the build whose bin/kart and disc/ are used (build); --count the
changes of each kind (200); --seed the random generator's seed (1); --jobs
the runs at once (3, each niced); --limit the wall time a run may take
(120 s); --kinds some of: frontend, hud, popup, wingpod, props, sound. A run
that breaks the promise is listed with what was changed, enough to make the
same copy again, and the script exits 1.
"""
import argparse
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RACE = ["-mode", "race", "-autotest", "1", "-seed", "1"]
MENUS = ["--frames", "5100", "--input", os.path.join(ROOT, "content", "input", "menu.input")]
WINGPOD = ["-mode", "race", "-autotest", "1", "-seed", "1", "-car", "wingpod", "--input",
           os.path.join(ROOT, "content", "input", "specialmove.input")]

# What each kind damages and the run that reads it: (files, how, options, what a whole run shows).
SOUND_FILES = [
    "Resource/Audio/global/global.xml", "Resource/Audio/global/mixpresets.xml", "Resource/Audio/music/music.xml",
    "Resource/Audio/sfx/audience.xml", "Resource/Audio/sfx/collision.xml", "Resource/Audio/sfx/hud.xml",
    "Resource/Audio/sfx/mission.xml", "Resource/Audio/sfx/weapons.xml", "Resource/Audio/cars/common.xml",
    "Resource/Audio/com/com_eng.xml", "Resource/Audio/tracks/harbour.xml",
]
KINDS = {
    "frontend": (["Resource/VornToolResources/FrontEnd_EN.stz"], "package", MENUS, "menus"),
    "hud": (["Resource/VornToolResources/HUD_EN.stz"], "package", RACE, "race"),
    "popup": (["Resource/VornToolResources/Wii_error_popup_EN.stz"], "package", RACE, "race"),
    "wingpod": (["Resource/VornToolResources/VALTOR_WPOD.dat", "Resource/VornToolResources/VALTOR_WPOD.rel"],
                "word", WINGPOD, "race"),
    "props": (["Tracks/harbour_cameras.vif"], "word", RACE, "race"),
    "sound": (SOUND_FILES, "text", RACE, "race"),
}

RESULT = re.compile(r"^race: result (\d+) ", re.M)
# Debug lines that tell of something refused, dropped or put right.
REFUSAL = re.compile(r"refus|corrupt|damaged|malformed|not found|no such|out of range|invalid|cannot|ignored|"
                     r"everything is drawn|stopped", re.I)


# --- packages: six zlib streams behind six (offset, size, packed size) records
def unpack(data):
    files = []
    for i in range(6):
        offset, real, packed = struct.unpack_from(">III", data, i * 12)
        files.append(bytearray(zlib.decompress(data[offset:offset + packed])) if real else None)
    return files


def pack(files):
    header, body = bytearray(72), bytearray()
    for i, f in enumerate(files):
        if f is None:
            continue
        packed = zlib.compress(bytes(f), 9)
        struct.pack_into(">III", header, i * 12, 72 + len(body), len(f), len(packed))
        body += packed
    return bytes(header + body)


def change(kind, name, data, generator):
    """The damaged bytes and a description of the change."""
    how = KINDS[kind][1]
    if how == "word":
        offset = generator.randrange(0, len(data) - 3) & ~3
        value = generator.getrandbits(32)
        out = bytearray(data)
        out[offset:offset + 4] = value.to_bytes(4, "big")
        return bytes(out), "word at %d set to 0x%08X" % (offset, value)
    if how == "package":
        files = unpack(data)
        # The data and relocation files of the common and language parts
        # (the graphics images carry nothing here).
        present = [i for i in (0, 1, 3, 4) if files[i] is not None and len(files[i]) >= 4]
        weights = [len(files[i]) for i in present]
        part = generator.choices(present, weights)[0]
        offset = generator.randrange(0, len(files[part]) - 3) & ~3
        value = generator.getrandbits(32)
        files[part][offset:offset + 4] = value.to_bytes(4, "big")
        return pack(files), "unpacked file %d: word at %d set to 0x%08X" % (part, offset, value)
    # text: one word (a name, a number, a tag) replaced by another word
    text = data.decode("latin-1")
    words = [m for m in re.finditer(r"[A-Za-z0-9_.+-]+", text)]
    target = generator.choice(words)
    pool = [w.group(0) for w in words]
    replacement = generator.choice([
        generator.choice(pool),
        str(generator.randrange(-5, 100000)),
        generator.choice(["0", "-1", "3", "1e39", "-1e39", "nan", "inf", "4294967296", "99999999999"]),
        "".join(generator.choice("abcdefghijklmnopqrstuvwxyz_") for _ in range(generator.randrange(1, 12))),
    ])
    out = text[:target.start()] + replacement + text[target.end():]
    return out.encode("latin-1"), "word %r at %d replaced by %r" % (target.group(0), target.start(), replacement)


def refusals_without_line(output, baseline):
    """Debug lines telling of a refusal that the clean run does not print."""
    found = []
    for line in output.splitlines():
        if line.startswith("kart: ") or not REFUSAL.search(line):
            continue
        key = re.sub(r"\d+", "N", line)
        if key not in baseline:
            found.append(line)
    return found


def classify(status, output, whole, baseline, dumped):
    lines = [line for line in output.splitlines() if line.startswith("kart: ")]
    if dumped:
        return "heap dump written"
    if status == 0:
        if whole == "race":
            places = {int(p) for p in RESULT.findall(output)}
            complete = "race: done" in output and places == set(range(1, 9))
        else:
            complete = "menu: back to main" in output
        silent = refusals_without_line(output, baseline)
        if silent and not lines:
            return "status 0, refused without its line: " + silent[0]
        if complete or lines:
            return "whole" if complete and not lines else "said"
        return "status 0 without a whole run or a line"
    if status == 1:
        return "refused" if lines else "status 1 without a line"
    return "status %d" % status


def run(kart, disc, options, limit, work):
    nand = os.path.join(work, "nand")
    os.mkdir(nand)
    command = ["nice", "-n", "10", kart, "--disc", disc, "--nand", nand] + options + ["-tty", "all"]
    if "--frames" not in options:
        command += ["--frames", "12000"]
    started = time.monotonic()
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=limit, cwd=work)
        status, output = done.returncode, done.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as expired:
        status, output = None, (expired.stderr or b"").decode("utf-8", "replace")
    dumped = any(name.endswith(".heap.xml") for name in os.listdir(work))
    return status, output, time.monotonic() - started, dumped


def run_case(kart, disc, kind, name, seed, limit, work, baselines):
    root = tempfile.mkdtemp(dir=work)
    try:
        copy = os.path.join(root, "disc")
        shutil.copytree(disc, copy, copy_function=os.link)
        with open(os.path.join(disc, name), "rb") as f:
            data, what = change(kind, name, f.read(), random.Random(seed))
        target = os.path.join(copy, name)
        os.remove(target)
        with open(target, "wb") as f:
            f.write(data)
        _, options, whole = KINDS[kind][1:]
        status, output, wall, dumped = run(kart, copy, options, limit, root)
        verdict = "no end within %d s" % limit if status is None else classify(
            status, output, whole, baselines[kind], dumped)
        line = next((l for l in output.splitlines() if l.startswith("kart: ")), "")
        return verdict, wall, line, what
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--limit", type=int, default=120)
    parser.add_argument("--kinds", nargs="+", default=list(KINDS), choices=list(KINDS))
    args = parser.parse_args()

    kart = os.path.abspath(os.path.join(args.build, "bin", "kart"))
    disc = os.path.abspath(os.path.join(args.build, "disc"))
    work = tempfile.mkdtemp(prefix="damage-content.")
    generator = random.Random(args.seed)
    cases = []
    for kind in args.kinds:
        files = KINDS[kind][0]
        for _ in range(args.count):
            cases.append((kind, generator.choice(files), generator.getrandbits(32)))
    failures = []
    summary = {kind: {"whole": 0, "said": 0, "refused": 0, "failed": 0, "longest": 0.0} for kind in args.kinds}
    reasons = {}
    try:
        # What the whole disc's runs print: their debug lines are no refusal.
        baselines = {}
        for kind in args.kinds:
            clean = os.path.join(work, "clean-" + kind)
            os.mkdir(clean)
            status, output, _, _ = run(kart, disc, KINDS[kind][2], args.limit, clean)
            if status != 0 or "kart: " in output:
                print("the whole disc's %s run ended %s:\n%s" % (kind, status, output[-2000:]))
                return 1
            baselines[kind] = {re.sub(r"\d+", "N", l) for l in output.splitlines() if REFUSAL.search(l)}
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = [pool.submit(run_case, kart, disc, kind, name, seed, args.limit, work, baselines)
                    for kind, name, seed in cases]
            for (kind, name, seed), done in zip(cases, runs):
                verdict, wall, line, what = done.result()
                counts = summary[kind]
                counts["longest"] = max(counts["longest"], wall)
                if verdict in ("whole", "said", "refused"):
                    counts[verdict] += 1
                    if line:
                        reasons[line] = reasons.get(line, 0) + 1
                else:
                    counts["failed"] += 1
                    failures.append("%s (%s, seed %d): %s: %s %s" % (name, kind, seed, what, verdict, line))
                    print("FAILED " + failures[-1], flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for kind, counts in summary.items():
        print("%s: %d whole, %d went on with a line, %d refused with a line, %d failed; longest run %.1f s" %
              (kind, counts["whole"], counts["said"], counts["refused"], counts["failed"], counts["longest"]))
    ranked = sorted(reasons.items(), key=lambda item: -item[1])
    for line, count in ranked[:15]:
        print("%4d  %s" % (count, line[:160]))
    if len(ranked) > 15:
        print("      and %d other lines" % (len(ranked) - 15))
    if failures:
        print("%d of %d runs broke the promise" % (len(failures), len(cases)))
        return 1
    print("all %d runs ended as promised" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
