#!/usr/bin/env python3
"""Splits the crowded source folders into subfolders by what their files do.

Usage: scripts/split-folders.py [--dry-run]   (run from the project root)

Each folder in FOLDERS is split by its rules: an explicit table of file stems
first, then name patterns (class families, prefixes) in order. A file that
matches neither but is a part of a class ("Racer_Update.cpp" of "Racer") goes
where its class goes. "" keeps a file at the folder's own level. A file that
lands nowhere stops the script before anything moves: add it to a rule or to
the table rather than let the script guess.

Files move with `git mv` so their history follows. Every include and every
"src/folder/File.h" mention in the tracked text files is rewritten, as are the
folder's own CMakeLists.txt entries; nothing else in a file changes. A
subfolder keeps its top folder's place in the layer order, so the include
checks see no change. Running it again on a split tree moves nothing.

Tests under tests/FOLDER stay where they are while that folder is small; once
one passes the same limit the script stops and names it, so its split is
decided rather than guessed.
"""
import os
import re
import subprocess
import sys

# About this many files at one folder's own level call for subfolders.
LIMIT = 40

FOLDERS = {
    "control": {
        "rules": [
            (r"^State_Control_AI|^AI", "ai"),
            (r"^NavObject", "avoidance"),
            (r"^State_Control_Mission_", "mission"),
            (r"^State_Control_|^ControlStates$", "states"),
            (r"^Control|^ErraticControls$|^StuntHistory$|^TrafficSpawner$", ""),
        ],
        "table": {},
    },
    "devtools": {
        "rules": [
            (r"^UI|^KoGui", "widgets"),
            (r"^DebugMenu|^KoDebugMenu|^DebugMouse$|^FileMenu$", "debugmenu"),
            (r"Windows?$|^StateMachineView$|^InteractiveHeapDebug$", "windows"),
            (r"^ModelViewer|State$|^PreviewLink$|^VMStateObjects$|^IStateObject$|^UpdatePause$",
             "viewers"),
            (r"^DevTools|^WiiKeyboard$|^WiiSwizzle$", ""),
        ],
        "table": {},
    },
    "track": {
        "rules": [
            (r"^Nav|^Line3$|^Plane3$|^IntersectionLine3Plane3$", "nav"),
            (r"^Trigger|^CollidableBody_Triggers$", "triggers"),
            (r"^Vis|^SHData_|^SHSampleManager$|^PostEffectDefinitions$|^Flagwaver$", "vis"),
            (r"^Circuit|^Track|^EditorFile$|^RaceSwitches$", "circuit"),
        ],
        "table": {},
    },
    "race": {
        "rules": [
            (r"^RaceManager", "manager"),
            (r"States?$|^RaceStateLists$", "states"),
            (r"^RaceHandler|^Race(Item|Net|Progress)Services$|^Tournament", "handler"),
        ],
        "table": {
            "BKTHost": "", "EventTimer": "", "GhostData": "", "GhostFormat": "",
            "HUDController": "", "HostStat": "", "LevelMusic": "",
            "MissionMessageType": "", "RaceMission": "", "RaceTypes": "",
            "RacerInfo": "", "RivalManager": "", "TrackAnimationSounds": "",
        },
    },
    "collision": {
        "rules": [
            (r"^EmCollShape|^EmCollGroupChildren$|^BktCollShapeMeshNode$|TriangleCallBack$"
             r"|^TriangleSearchFlags$", "shapes"),
            (r"^EmCollision(Algorithm|BoxContacts|Cache|ConvexRayCast|GJK|GjkEpa|Result|Ray)"
             r"|^EmSimplex$", "narrowphase"),
            (r"^EmCollision(World|PairManager|SimpleStack|SweepAndPrune|Object)|SAPObject$"
             r"|^CollisionAabb$|^CollisionEventManager$", "world"),
            (r"^CollidableBody|^BKTPhysics$|^Bkt(SuspensionRay|Vector)$|^SurfaceType", "body"),
            (r"^CollisionGameServices$|^CollisionDebugSwitches$", ""),
        ],
        "table": {},
    },
    "ui": {
        "rules": [
            (r"^C[A-Za-z]+Object$|^CObject|^Object(Kinds|Manager)$", "objects"),
            (r"^Viff", "viff"),
            (r"^CSceneEntry$|^SceneManager$|KeyFrame(Entry|Manager)$|^SortedHashSearch$"
             r"|^CStringGenerator$", "scenes"),
            (r"Vorn|^Vrn|^FontManager$|^WiiTextureManager$", "system"),
            (r"^CMessageBox$", ""),
        ],
        "table": {},
    },
    "racer": {
        "rules": [
            (r"^Racer(AvatarHooks|GameServices|ItemServices|NetServices|ProgressServices"
             r"|RaceServices|ServiceSlot|ToolServices)$", "services"),
            (r"^NetInterpolate$|^Interpolate|^RacerNetRecord$", "net"),
            (r"^AAE_Loader$|^AnimStateChanged$", "anim"),
            (r"Component$|^Character$|^LookAt|^StartLineTauntController$|^CPrintfStringGen$",
             "presentation"),
            (r"^Racer$|^Racer(Handle|ControlBase|Tweaks|History)$|^RevengeManagerBase$", ""),
        ],
        "table": {},
    },
    "resources": {
        "rules": [
            (r"^Chunk|^PayloadTables$|^WordMarks$|Image$|^GameChunkHandlers$|^KViffLoader$"
             r"|^ForestManager$|^DataRegistries$|^ExcelData$|^VornTool", "formats"),
            (r"Setup$|^SetupManager|^SetupListTokens$|^SetupScriptArgs$|^Racer", "setup"),
            (r"^ResourceManager|^Vorn|^WiiDisc$|^DirectoryRead$|^ScriptPackageHooks$", "loading"),
            (r"^KoWriteOnceString$|^RegionLanguageIds$|^WiiBackgroundRender$", ""),
        ],
        "table": {},
    },
}

# Where includes and mentions are rewritten; CMake files get their entries too.
TEXT_ROOTS = ("src/", "tests/", "tools/", "bench/", "server/", "cmake/", "content/",
              "scripts/", "docs/", "README.md", "CMakeLists.txt", ".ci/")
SOURCE_EXT = (".h", ".cpp")


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout


def classify(folder, stem):
    """The subfolder a file of FOLDER belongs in, or None when no rule covers it."""
    spec = FOLDERS[folder]
    name = stem
    while True:
        if name in spec["table"]:
            return spec["table"][name]
        for pattern, sub in spec["rules"]:
            if re.search(pattern, name):
                return sub
        # A part of a class ("Class_Part") follows its class.
        if "_" not in name:
            return None
        name = name.rsplit("_", 1)[0]


def level_files(path):
    return sorted(f for f in os.listdir(path) if os.path.isfile(os.path.join(path, f)))


def plan():
    """Returns {(folder, file): subfolder} for the files that move; stops on strays."""
    moves, strays = {}, []
    for folder in FOLDERS:
        for name in level_files(os.path.join("src", folder)):
            if name == "CMakeLists.txt":
                continue
            stem, ext = os.path.splitext(name)
            sub = classify(folder, stem) if ext in SOURCE_EXT else None
            if sub is None:
                strays.append(f"src/{folder}/{name}")
            elif sub:
                moves[(folder, name)] = sub
    if strays:
        print("split-folders: no rule places these files; add them to FOLDERS:", file=sys.stderr)
        for s in strays:
            print(f"  {s}", file=sys.stderr)
        sys.exit(1)
    return moves


def check_tests():
    big = [f"tests/{f} ({n} files)" for f in FOLDERS
           if os.path.isdir(f"tests/{f}") and (n := len(level_files(f"tests/{f}"))) > LIMIT]
    if big:
        print("split-folders: these test folders need a split of their own:", file=sys.stderr)
        for b in big:
            print(f"  {b}", file=sys.stderr)
        sys.exit(1)


def rewrite_text(moves):
    """Rewrites includes and mentions of moved files across the tracked text files."""
    by_folder = {}
    for (folder, name), sub in moves.items():
        by_folder.setdefault(folder, {})[name] = sub
    # "folder/File.ext" alone, or after "src/"; never inside another path.
    mention = {
        folder: re.compile(r"(?:(?<=src/)|(?<![\w/.-]))" + re.escape(folder) + r"/("
                           + "|".join(re.escape(n) for n in sorted(names)) + r")\b")
        for folder, names in by_folder.items()
    }
    # A bare "File.cpp" entry in the folder's own CMakeLists.txt.
    entry = {
        folder: re.compile(r"(?<![\w/.${}-])(" + "|".join(
            re.escape(n) for n in sorted(names) if n.endswith(".cpp")) + r")\b")
        for folder, names in by_folder.items()
    }
    changed = 0
    for path in git("ls-files").splitlines():
        if not path.startswith(TEXT_ROOTS) or path == "scripts/split-folders.py":
            continue
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
            continue
        new = text
        for folder, pattern in mention.items():
            names = by_folder[folder]
            new = pattern.sub(lambda m, f=folder, n=names: f"{f}/{n[m.group(1)]}/{m.group(1)}", new)
        for folder in by_folder:
            if path == f"src/{folder}/CMakeLists.txt":
                names = by_folder[folder]
                new = entry[folder].sub(lambda m, n=names: f"{n[m.group(1)]}/{m.group(1)}", new)
        if new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
            changed += 1
    return changed


def move(moves):
    by_dest = {}
    for (folder, name), sub in sorted(moves.items()):
        by_dest.setdefault(f"src/{folder}/{sub}", []).append(f"src/{folder}/{name}")
    for dest, files in sorted(by_dest.items()):
        os.makedirs(dest, exist_ok=True)
        git("mv", *files, dest + "/")


def report_crowded():
    for dirpath, _, files in sorted(os.walk("src")):
        n = sum(1 for f in files if f != "CMakeLists.txt")
        if n > LIMIT:
            print(f"split-folders: {dirpath} still holds {n} files at its own level")


def main():
    if not os.path.isdir("src") or not os.path.isdir(".git") and not os.path.isfile(".git"):
        print("split-folders: run from the project root", file=sys.stderr)
        return 1
    check_tests()
    moves = plan()
    counts = {}
    for (folder, _), sub in moves.items():
        counts[(folder, sub)] = counts.get((folder, sub), 0) + 1
    for folder in FOLDERS:
        stay = len(level_files(f"src/{folder}")) - 1 - sum(
            n for (f, _), n in counts.items() if f == folder)
        subs = ", ".join(f"{s}/ {n}" for (f, s), n in sorted(counts.items()) if f == folder)
        print(f"src/{folder}: {subs or 'nothing to move'}; {stay} stay at its own level")
    if "--dry-run" in sys.argv[1:] or not moves:
        return 0
    changed = rewrite_text(moves)
    move(moves)
    print(f"split-folders: moved {len(moves)} files, rewrote {changed} files")
    report_crowded()
    return 0


if __name__ == "__main__":
    sys.exit(main())
