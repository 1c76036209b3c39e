#!/usr/bin/env python3
"""Plays what a person can reach, for the coverage run (scripts/coverage.sh).

Usage: coverage-play.py [--jobs N] [--only NAME] BUILD_DIR WORK

Runs BUILD_DIR/bin/kart on BUILD_DIR/disc, each run on a fresh storage in
WORK, with input scripts written into WORK that play as a person does (the
format is at the top of src/platform/controllers/InputScript.h): the remote
with its nunchuk, A to pass the intros and accelerate, Z to fire, 2 to go on
from the results. No run is automatic (-autotest): the person's racer is
the one driven.

  move.<racer>    a race of every racer the menus offer (the front end's
                  list, content/Scripts/FrontEndScripts/menu.vsc), its
                  special move given from the debug menu as
                  content/input/specialmove.input gives it, then fired;
  mission.<name>  every mission (the columns of
                  content/tables/MissionParams/MissionParams.csv);
  menus.<mode>    the menus from the title into a cup, a mission, split
                  screen with two remotes and a new profile;
  trial, window   a time trial driven by the person, and the menus in a
                  window (under xvfb-run) to the racer list.

At most N runs (default 3) at once, each at a lower priority. Prints a line
a run: its status, time and whether the line that shows it did what it
plays appeared on -tty game or script, and a run that crashed. A run that
misses it or crashes is said, and the others go on.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAMES = 6000


def racers():
    """The racers the menus offer, in their order."""
    with open(os.path.join(ROOT, "content/Scripts/FrontEndScripts/menu.vsc")) as f:
        text = f.read()
    block = re.search(r"var kRacers = \[(.*?)\];", text, re.S)
    return re.findall(r'\["(\w+)",', block.group(1))


def missions():
    """The missions of the disc, in the table's column order."""
    with open(os.path.join(ROOT, "content/tables/MissionParams/MissionParams.csv")) as f:
        header = next(line for line in f if not line.startswith("#"))
    names = [cell.split(":")[0].strip() for cell in header.split(",")[1:]]
    return [name for name in names if name.lower().startswith("mission_")]


def script_lines(path):
    """An input script's lines as (frame, [words]), comments dropped."""
    lines = []
    with open(path) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                lines.append((int(words[0]), words[1:]))
    return lines


class Script:
    """An input script of whole-state lines, written in frame order."""

    def __init__(self):
        self.lines = {}

    def state(self, frame, controller, fields=""):
        self.lines[(frame, controller)] = f"{frame} {controller} nunchuk {fields}".rstrip()

    def press(self, frame, controller, fields, hold=4):
        """Fields held for `hold` frames, then let go."""
        self.state(frame, controller, fields)
        self.state(frame + hold, controller)

    def menus(self, frame, steps, controller="remote0", gap=40, hold=4):
        """Menu steps (A, B, up, down, left, right) from `frame`, `gap` frames apart; the frame after them."""
        sticks = {"up": "stick=0,1", "down": "stick=0,-1", "left": "stick=-1,0", "right": "stick=1,0"}
        for step in steps:
            self.press(frame, controller, sticks.get(step, "buttons=" + step), hold)
            frame += gap
        return frame

    def play(self, begin, end, controllers=("remote0",)):
        """A person racing from `begin` to `end`: A held to accelerate (let go for a moment each 100
        frames, so that a held A also passes the intros and chooses in the menus), Z fired every
        120 frames, 2 pressed every 200 (on from the results)."""
        for frame in range(begin, end, 20):
            step = frame - begin
            for controller in controllers:
                buttons = ["A"]
                if step % 100 == 80:
                    buttons = []
                if step % 120 == 40:
                    buttons.append("Z")
                if step % 200 == 60:
                    buttons.append("2")
                self.state(frame, controller, "buttons=" + ",".join(buttons) if buttons else "")

    def write(self, path):
        with open(path, "w") as f:
            for key in sorted(self.lines):
                f.write(self.lines[key] + "\n")


def move_script():
    """The intros passed, the special move given from the debug menu 25 s into the race as
    content/input/specialmove.input gives it, then the race played on, firing."""
    script = Script()
    script.state(0, "remote0")
    for frame in (206, 406, 606):
        script.press(frame, "remote0", "buttons=A")
    script.state(806, "remote0", "buttons=A")
    last = 0
    for frame, words in script_lines(os.path.join(ROOT, "content/input/specialmove.input")):
        if frame > 0:
            # The menu's own presses; the race stands still while it is open.
            script.state(frame, "remote0", " ".join(w for w in words[2:] if not w.startswith("acc=")))
            last = frame
    script.play(last + 40, FRAMES)
    return script


def play_script(begin=200, controllers=("remote0",)):
    script = Script()
    for controller in controllers:
        script.state(0, controller)
    script.play(begin, FRAMES, controllers)
    return script


def menu_script(steps, controllers=("remote0",), frames=FRAMES, gap=40, hold=4):
    """The title passed and `steps` taken in the menus (fresh storage: the title at frame 406), then
    the chosen race played."""
    script = Script()
    for controller in controllers:
        script.state(0, controller)
    after = script.menus(406, ["A"] + steps, gap=gap, hold=hold)
    script.play(after + 100, frames, controllers)
    return script


def runs():
    """(name, kart options, input script, the line that shows it played, program prefix)."""
    game = ["-seed", "1", "-tty", "system", "-tty", "game", "-tty", "script"]
    moves = move_script()
    out = []
    for racer in racers():
        out.append((f"move.{racer}", ["-mode", "race", "-car", racer, "-num_laps", "1"] + game, moves,
                    r"Special move: racer 0: Playing", []))
    for mission in missions():
        out.append((f"mission.{mission}", ["-mode", "mission_mode", "-track", mission, "-car", "blaze"] + game,
                    play_script(), rf"mission: {mission} rank", []))
    both = ("remote0", "remote1")
    out += [
        ("menus.cup", game, menu_script(["down", "down", "A", "A", "A", "A"], frames=9000),
         r"cup: race 2 ", []),
        ("menus.mission", game, menu_script(["down", "down", "down", "A", "A", "A"]), r"mission: \w+ rank", []),
        ("menus.split_screen", game, menu_script(["down"] * 4 + ["A", "A", "A", "A"], both),
         r"split_screen: view 1 racer", []),
        ("menus.profile", game,
         menu_script(["down"] * 6 + ["A", "down", "A", "A", "right", "A", "up", "A", "right", "A", "right", "A",
                                     "A", "up", "A", "B"], frames=2400),
         r"menu: new profile 1 AB", []),
        ("trial", ["-mode", "time_trial", "-car", "marla", "-num_laps", "2"] + game, play_script(),
         r"time_trial: laps", []),
        # Drawn on the software rasteriser at -O0, a race in a window takes minutes: the menus only.
        # On the real-time clock a busy machine skips frames: the presses are long and far apart.
        ("window", ["--window", "640x480", "-tty", "script"],
         menu_script(["A", "A", "down", "up"], frames=1400, gap=150, hold=12),
         r"menu: screen racer", ["xvfb-run", "-a"]),
    ]
    return out


def run(build, work, entry):
    name, options, script, shows, prefix = entry
    nand = os.path.join(work, "nand", name)
    shutil.rmtree(nand, ignore_errors=True)
    os.makedirs(nand)
    path = os.path.join(work, "input", name + ".input")
    script.write(path)
    frames = max(key[0] for key in script.lines) + 200
    command = prefix + ["nice", "-n", "10", os.path.join(build, "bin/kart"), "--disc", os.path.join(build, "disc"),
                        "--nand", nand, "--frames", str(frames), "--input", path] + options
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    begun = time.monotonic()
    with open(os.path.join(work, "log", name + ".log"), "w") as log:
        try:
            status = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, cwd=work, env=env,
                                    timeout=1800, check=False).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
    with open(os.path.join(work, "log", name + ".log"), errors="replace") as log:
        seen = re.search(shows, log.read()) is not None
    return name, status, time.monotonic() - begun, seen, shows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", help="only the runs whose name starts so")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work)
    if not os.access(os.path.join(build, "bin/kart"), os.X_OK):
        sys.exit(f"coverage-play: {build} has no bin/kart")
    for folder in ("nand", "input", "log"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    chosen = [r for r in runs() if args.only is None or r[0].startswith(args.only)]
    missed = 0
    crashed = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, status, seconds, seen, shows in pool.map(lambda r: run(build, work, r), chosen):
            said = "played" if seen else "NOT SEEN: " + shows
            # A run the system ended (a crash) is said whatever it showed before.
            if isinstance(status, int) and status < 0:
                said = f"CRASHED (signal {-status}) after: {said}"
                crashed += 1
            print(f"{name:<40} status {status:<4} {seconds:6.1f} s  {said}", flush=True)
            missed += not seen
    print(f"coverage-play: {len(chosen)} runs, {len(chosen) - missed} showed what they play, {missed} did not; "
          f"{crashed} crashed")


if __name__ == "__main__":
    main()
