#!/usr/bin/env python3
"""Restarts and soft resets at random moments of a person's race, many runs.

scripts/reset-soak.py [--seed S] [--runs 30] [--resets 10] [--jobs 2]
                      [--build build-sanitize] [--disc build/disc]

Each run plays a person's race from the command line (-mode race -car blaze,
remote 0 held sideways: A through the intros and the menus, 2 held to drive)
on a fresh storage, and at random frames (from the seed) asks for one of:
RESET (the console's button), the HOME menu's reset (HOME, down twice, A),
or a soft reset (the person lets go for longer than -autotimeout). A run
passes when it exits 0 and says nothing of a sanitizer. The schedule of
each run and its output stay in the work folder (default: a new folder
under /tmp) for a failure to be played again:

    build-sanitize/bin/kart --disc build/disc --nand NAND --frames N \\
        --input WORK/run-K.input -mode race -car blaze -autotimeout 2 -tty system -tty script

Runs go at most --jobs at once, niced: the machine is shared.
"""
import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REMOTE = "remote0 alone acc=0,0,1"
IDLE_FRAMES = 200  # past -autotimeout 2 (100 logic steps, 120 frames)


def schedule(rng, resets):
    """The input script's lines and what was asked, for one run."""
    lines = [(0, REMOTE)]
    asked = []
    frame = 0
    for _ in range(resets):
        at = frame + rng.randint(150, 1000)
        # Play up to the reset: A every 100 frames (with 2 from the third on,
        # which the race takes as its accelerator), held down between.
        press = frame + 6
        while press + 10 < at:
            lines.append((press, REMOTE + " buttons=A,2"))
            lines.append((press + 4, REMOTE + " buttons=2"))
            press += 100
        kind = rng.choice(["console", "home", "soft"])
        asked.append((at, kind))
        if kind == "console":
            lines.append((at, "console reset"))
            frame = at + 10
        elif kind == "home":
            lines.append((at, REMOTE + " buttons=HOME"))
            lines.append((at + 4, REMOTE))
            for step, buttons in ((60, "down"), (80, "down"), (100, "A")):
                lines.append((at + step, REMOTE + " buttons=" + buttons))
                lines.append((at + step + 4, REMOTE))
            frame = at + 110
        else:
            lines.append((at, REMOTE))  # lets go, and stays still
            frame = at + IDLE_FRAMES
    lines.append((frame + 6, REMOTE + " buttons=A"))
    lines.append((frame + 10, REMOTE))
    return lines, asked, frame + 600


def run(args, work, index, seed):
    rng = random.Random(seed * 1000 + index)
    lines, asked, frames = schedule(rng, args.resets)
    script = os.path.join(work, "run-%d.input" % index)
    with open(script, "w") as f:
        f.write("# reset-soak seed %d run %d: %s\n" % (seed, index, " ".join("%s@%d" % (k, a) for a, k in asked)))
        for at, line in sorted(lines, key=lambda item: item[0]):
            f.write("%d %s\n" % (at, line))
    nand = os.path.join(work, "nand-%d" % index)
    os.makedirs(nand, exist_ok=True)
    command = ["nice", "-n", "10", os.path.join(ROOT, args.build, "bin", "kart"), "--disc",
               os.path.join(ROOT, args.disc), "--nand", nand, "--frames", str(frames), "--input", script,
               "-mode", "race", "-car", "blaze", "-autotimeout", "2", "-tty", "system", "-tty", "script"]
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "quarantine_size_mb=32")
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=work)
    output = result.stdout.decode("utf-8", "replace")
    with open(os.path.join(work, "run-%d.out" % index), "w") as f:
        f.write(output)
    sanitizer = re.search(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer", output) is not None
    return {
        "index": index,
        "status": result.returncode,
        "sanitizer": sanitizer,
        "asked": asked,
        "restarts": output.count("Console: started again"),
        "soft": output.count("RequestSoftReset\n"),
        "titles": output.count("menu: title\n"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--resets", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--build", default="build-sanitize")
    parser.add_argument("--disc", default="build/disc")
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="reset-soak.")
    os.makedirs(work, exist_ok=True)
    failed = 0
    kinds = {"console": 0, "home": 0, "soft": 0}
    restarts = soft = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run, args, work, i, args.seed) for i in range(args.runs)]
        for future in concurrent.futures.as_completed(futures):
            r = future.result()
            ok = r["status"] == 0 and not r["sanitizer"]
            failed += 0 if ok else 1
            for _, kind in r["asked"]:
                kinds[kind] += 1
            restarts += r["restarts"]
            soft += r["soft"]
            print("run %2d: %s, status %d, %d restarts, %d soft resets, %d titles" %
                  (r["index"], "ok" if ok else "FAILED" + (" (sanitizer)" if r["sanitizer"] else ""), r["status"],
                   r["restarts"], r["soft"], r["titles"]), flush=True)
    print("seed %d: %d runs, asked %d RESET, %d HOME reset, %d idle (soft reset); seen %d restarts, %d soft resets; "
          "%d failed; work in %s" % (args.seed, args.runs, kinds["console"], kinds["home"], kinds["soft"], restarts,
                                     soft, failed, work))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
