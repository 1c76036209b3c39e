#!/usr/bin/env python3
"""Races the README's main job on copies of the sample disc whose track files
each have one 32-bit word changed at random, and checks that every run ends
as the game promises: status 0 after a whole race (a sound file the change
made unreadable is said on the way, as an optional file is), or status 1
with one line starting "kart: " that says why, within the time limit.

Usage: scripts/damage-track.py [--build DIR] [--count N] [--seed S] [--jobs J]
                               [--limit SECONDS] [--files NAME...] [--chunk ID]

--build is the build whose bin/kart and disc/ are used (build by default);
--count the changes of each file (200); --seed the random generator's seed,
so that a run can be repeated; --jobs the races run at once (2); --limit the
wall time a run may take (120 s); --files the disc's files to damage, by
their path on the disc (every file of the harbour that a race reads by
default); --chunk the four-character id of the chunks whose payload words
alone are changed (COLI: the collision meshes), in files of chunks. A run
that fails is listed with the file, the word's offset and the value written,
enough to make the same copy again, and the script exits 1.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

# The harbour's files that a race on it reads.
HARBOUR_FILES = [
    "Tracks/harbour.vif",
    "Tracks/harbour.vig",
    "Tracks/harbour_cameras.vif",
    "Tracks/harbour_cameras.vig",
    "Resource/TSOData/harbour_easy.tso",
    "Resource/ai/AI_harbour_easy.txt",
    "Resource/Audio/tracks/harbour.xml",
]

RESULT = re.compile(r"^race: result (\d+) ", re.M)


def classify(status, output, racers):
    """'race', 'refused' or why the run broke the promise."""
    lines = [line for line in output.splitlines() if line.startswith("kart: ")]
    if status == 0:
        # A whole race; an optional file it could not read (a sound the
        # change renamed) is said on the way and the race goes on without it.
        places = {int(p) for p in RESULT.findall(output)}
        if "race: done" in output and places == set(range(1, racers + 1)):
            return "race"
        return "status 0 without a whole race"
    if status == 1:
        if len(lines) == 1:
            return "refused"
        return "status 1 with %d lines" % len(lines)
    return "status %d" % status


def chunk_words(path, chunk):
    """The offsets of the 32-bit words of every payload of chunks `chunk` in
    the chunked file at `path` (16-byte big-endian headers: id, the block's
    size, the payload's size, the byte-order mark)."""
    with open(path, "rb") as f:
        data = f.read()
    words, at = [], 0
    while at + 16 <= len(data):
        ident = data[at:at + 4]
        block, payload = (int.from_bytes(data[at + k:at + k + 4], "big") for k in (4, 8))
        if block < 16 or payload > block - 16:
            sys.exit("%s: not a file of chunks at offset %d" % (path, at))
        if ident == chunk.encode():
            words.extend(range(at + 16, at + 16 + payload - 3, 4))
        at += block
    if not words:
        sys.exit("%s: no %s chunk" % (path, chunk))
    return words


def run_case(kart, disc, name, offset, value, limit, work):
    """One damaged copy of `name` in a disc of its own, raced once."""
    root = tempfile.mkdtemp(dir=work)
    try:
        copy = os.path.join(root, "disc")
        # Links to the sample disc's files but for the damaged one.
        shutil.copytree(disc, copy, copy_function=os.link)
        target = os.path.join(copy, name)
        with open(os.path.join(disc, name), "rb") as f:
            data = bytearray(f.read())
        data[offset:offset + 4] = value.to_bytes(4, "big")
        os.remove(target)
        with open(target, "wb") as f:
            f.write(data)
        nand = os.path.join(root, "nand")
        os.mkdir(nand)
        command = [kart, "--disc", copy, "--nand", nand, "-mode", "race", "-autotest", "1", "-seed", "1",
                   "-tty", "script"]
        started = time.monotonic()
        try:
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=limit)
            status, output = done.returncode, done.stderr.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as expired:
            status, output = None, (expired.stderr or b"").decode("utf-8", "replace")
        wall = time.monotonic() - started
        verdict = "no end within %d s" % limit if status is None else classify(status, output, 8)
        line = next((l for l in output.splitlines() if l.startswith("kart: ")), "")
        return verdict, wall, line
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--limit", type=int, default=120)
    parser.add_argument("--files", nargs="+", default=HARBOUR_FILES)
    parser.add_argument("--chunk")
    args = parser.parse_args()

    kart = os.path.join(args.build, "bin", "kart")
    disc = os.path.join(args.build, "disc")
    generator = random.Random(args.seed)
    cases = []
    for name in args.files:
        if args.chunk:
            words = chunk_words(os.path.join(disc, name), args.chunk)
            pick = lambda: generator.choice(words)
        else:
            size = os.path.getsize(os.path.join(disc, name))
            pick = lambda: generator.randrange(0, size - 3) & ~3
        for _ in range(args.count):
            cases.append((name, pick(), generator.getrandbits(32)))

    work = tempfile.mkdtemp(prefix="damage-track.")
    failures = []
    summary = {name: {"race": 0, "refused": 0, "failed": 0, "longest": 0.0} for name in args.files}
    reasons = {}
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = [pool.submit(run_case, kart, disc, name, offset, value, args.limit, work)
                    for name, offset, value in cases]
            for (name, offset, value), run in zip(cases, runs):
                verdict, wall, line = run.result()
                counts = summary[name]
                counts["longest"] = max(counts["longest"], wall)
                if verdict in ("race", "refused"):
                    counts[verdict] += 1
                    if verdict == "refused":
                        reasons[line] = reasons.get(line, 0) + 1
                else:
                    counts["failed"] += 1
                    failures.append("%s: word at %d set to 0x%08X: %s %s" % (name, offset, value, verdict, line))
                    print("FAILED " + failures[-1], flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for name, counts in summary.items():
        print("%s: %d whole races, %d refused with a line, %d failed; longest run %.1f s" %
              (name, counts["race"], counts["refused"], counts["failed"], counts["longest"]))
    # The commonest refusals, with how often each came.
    ranked = sorted(reasons.items(), key=lambda item: -item[1])
    for line, count in ranked[:12]:
        print("%4d  %s" % (count, line))
    if len(ranked) > 12:
        print("      and %d other lines" % (len(ranked) - 12))
    if failures:
        print("%d of %d runs broke the promise" % (len(failures), len(cases)))
        return 1
    print("all %d runs ended as promised" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
