#!/usr/bin/env python3
"""Splits the crowded source folders into subfolders by what their files do.

Usage: scripts/split-folders.py [--dry-run]   (run from the project root)

Each folder in FOLDERS (a path under src/) is split by its rules: an explicit
table of file stems first, then name patterns (class families, prefixes) in
order. A file that matches neither but is a part of a class ("Racer_Update.cpp"
of "Racer") goes where its class goes. "" keeps a file at the folder's own
level. A file that lands nowhere stops the script before anything moves: add
it to a rule or to the table rather than let the script guess. A folder marked
"past_limit" is split only once it holds more than LIMIT files.

Files move with `git mv` so their history follows. Every include and every
"src/folder/File.h" mention in the tracked text files is rewritten, as are the
entries of the CMake files above a moved file (which name it relative to
themselves); nothing else in a file changes. A subfolder keeps its top
folder's place in the layer order, so the include checks see no change.
Running it again on a split tree moves nothing, and mends includes of a moved
file's old place that were written after the split (a branch landed late).

In a test folder that holds more than LIMIT files, a class's test
("FooTest.cpp") follows the class into its subfolder, and its includes of
files beside its old place climb one folder more; other tests stay. The plan
names every folder under src/ or tests/ that would still hold more than LIMIT
files, so that its split is decided rather than guessed.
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
    "progress/missions": {
        # Each mission kind's rule and plugin live together, by family.
        "rules": [
            (r"^(Rule_|)(Race|RaceDistance|RaceHybridScoring|TimeTrial|BeatTheTime|TimeGates|Gates"
             r"|TimeRemaining|TimeTaken|DontBeLast|Tutorial)(Plugin|)$", "race"),
            (r"^(Rule_|)(BattleArena|BattleRace|BossBattle|RevengeBattle|Infinite_Revenge"
             r"|RevengeControl|MissileShoot|HitContest)(Plugin|)$|^MissionPluginArenaBase$", "battle"),
            (r"^(Rule_|)(BombTag|Tag|CTF|KingOfTheHill|CatAndMouse|AvoidTheEliminator|ZoneAttack)"
             r"(Plugin|)$", "chase"),
            (r"^(Rule_|)(AirTimeToScore|BoostToScore|DriftToScore|JumpToScore|AboveSpeed|DontCrash"
             r"|Avoid|GrowingPains)(Plugin|)$", "skill"),
            (r"^(Rule_|)(MemoryGame|MusicalParking|TreasureShunt|CarSoccer|CarTarget|Collect|Grab"
             r"|ObjectGrab|Destruction|DestuctionDerby|MatchTheTotal|MemorizeSequence|OddOneOut)"
             r"(Plugin|)$", "party"),
            (r"^Mission|^HealthSystem$|^HudMissionPlugin$|^GenericPlugin$", ""),
        ],
        "table": {},
    },
    "progress/achievements": {
        "rules": [
            (r"^Achievement(Boost|Drift|HighSpeedEndLap|HighSpeedStart|Slipstream|Trick|Wheely"
             r"|HoldOn|NoCollide|DontFallOut|AvoidHazard|Miles|BackwardsWinner|CatchUpAndWin"
             r"|PersonalBest)$", "driving"),
            (r"^Achievement(HitEnemyWithValtor|HitObject|HitObjectAndSave|HitObjectAndWin"
             r"|SecondaryInputTakeOut|TakeOut|Valtor|ValtorSpecial)$", "combat"),
            (r"^AchievementNetwork", "online"),
            (r"^Achievement(AllAchievements|CupWinner|Music|PlayedGames|Racers|Shopping|StaffGhost"
             r"|StarRanking|Tracks|ZentrixWinner)$", "career"),
            (r"^Achievement(|Kinds|Manager|Tutorial|Types)$", ""),
        ],
        "table": {},
    },
    "specialmoves": {
        # By how a move reaches the other racers: what it fires, throws or
        # drops, or what its racer or figure touches.
        "rules": [
            (r"^Revenge_(BoostSteal|DrovikRockets|FluxWarp|Gizmar|JanKenPon|PeakBounce|Plunko"
             r"|Sprayline|Wingpod|ZombieCharge)$", "ranged"),
            (r"^Revenge_(Arenafist|Avatars|CumbioParty|Forklift|Frogs|Mii|Orbitop|PembeEgg"
             r"|PetalynBloom|Ridgeclaw|Rushcab|SqueakMania|SuperKivo|Tornado)$", "contact"),
            (r"^Revenge(Manager|MoveTable)$|^Revenge_Base$", ""),
        ],
        "table": {},
    },
    "online": {
        "rules": [
            (r"^Net(Addr|AddrNegotiator|CoalescePacket|PacketBits|Reliable(In|Out)Manager"
             r"|SequencePacket|Socket|State(In|Out)Manager|SyncObject|RejectCounters"
             r"|UsageTracker)$", "transport"),
            (r"^Net", ""),
        ],
        "table": {},
    },
    "camera": {
        "rules": [
            (r"Camera$|^RacerCameraEffect$|^TrackCamera(Instance|Manager)$|^CameraSimpleTrack$"
             r"|^FixedLensLookAt$", "cameras"),
            (r"^(LensFlare|SnowManager|CameraParticleSystem|EffectsWave|SkidMarkExtruder"
             r"|TrailShapeExtruder|OcclusionShadow)$", "effects"),
            (r"CameraManager$|^BKTCameraPostProcessController$|^CameraGameServices$|^KoViewport$"
             r"|^FixedCircularBuffer$", ""),
        ],
        "table": {},
    },
    "app": {
        "rules": [
            (r"^WiiDisplay$|^WiiGamma$|^WiiTimingBars$", "display"),
            (r"^WiiHiResScreenShots$", "screenshot"),
            (r"^VM", "natives"),
            (r"^Ko(DevTools|HudApp|VehicleInput)Hooks$", "hooks"),
            (r"^CommandLine|^KartProgram$|^KoApplication$|^KoPlatform|^ResourceManager_Audio$"
             r"|^RunReport$|^ScriptDebugger$|^WiiStartUp$|^WiiSystemFiles$|^main$", ""),
        ],
        "table": {},
    },
    "scripthost": {
        "rules": [
            (r"^KoFEScriptManager$|^VMFrontend$|^ScriptStringGen$", "frontend"),
            (r"^VM(RacerSetup|SetupManager|TrackGameSetup|ResourceManager)$", "setup"),
            (r"^VM(Circuit|CollidableBody|KoCameraManager|KoRenderForest)$", "world"),
            (r"^ScriptHostNatives$|^ScriptDirectory$|^VM(Application|AudioScript|DebugPrint"
             r"|Directory|GameTime|Random|ScriptObject|Settings|Version)$", ""),
        ],
        "table": {},
    },
    "scripthost/natives": {
        "rules": [
            (r"Hud", "hud"),
            (r"^Race|^VM(RaceManager|Racer|ItemManager|TournamentHandler|MissionRule|DynamicObject)$"
             r"|^MissionListTokens$", "race"),
            (r"^CarViewerLink$|^LightingPresets$|^SaveDataKeys$|^VM(CarViewer|RenderList|SaveData"
             r"|SceneManager|Tool3D)$", ""),
        ],
        "table": {},
    },
    "items": {
        "rules": [
            (r"^ItemManager$|^ItemProfile|^Item(Game|Track)Services$", "manager"),
            (r"Gadget|^RacerTargetManager$|^LeadingRacer$", "gadgets"),
            (r"^Item$|^ItemMotionMaths$|^ItemPackedStates$|^AnimAudioData_Item$"
             r"|^AudioItemContainer$", ""),
        ],
        "table": {},
    },
    "audio/al2": {
        "rules": [
            (r"^XoAL2_(Component_|Part_|EngineSim$)", "vehicle"),
            (r"^XoAL2_(Comment|CommentManager|CrowdManager)$", "commentary"),
            (r"^XoAL2_", ""),
        ],
        "table": {},
    },
    "vehicle": {
        "rules": [
            (r"^Vehicle(AudioNames|InputHooks|MarkServices|SoundHooks)$", "services"),
            (r"^BKTCar", "engine"),
            (r"^Vehicle|^ControlData$|^RacerBody$|^RumbleASDR$", ""),
        ],
        "table": {},
    },
    "foundation/memory": {
        "rules": [
            (r"^MemoryManager_|^Heap$|^Heap_|^FreeBlockIndex$|^DebugableMemManagerBase$", "managers"),
            (r"^MemDebug|^MemoryLibDebug$|^HeapAnnotations$|^HeapDumper$|^MemPoison$"
             r"|^LiveObjects$", "debug"),
            (r"^AppFunctions$|^ArenaLink$|^ConsoleHeaps$|^GlobalAllocation$|^GlobalNew$"
             r"|^MemoryLibStringRoutines$|^Vorn(Mutex|SortList)$", ""),
        ],
        "table": {},
    },
    # Split only once they pass LIMIT: today they sit just under it.
    "audio/al1": {
        "past_limit": True,
        "rules": [
            (r"^XoAL1_(Channel|ChannelData|ChannelGroup|Mix|MixPreset|Reverb|Streamer)$", "mixer"),
            (r"^XoAL1_(AudioManager|Group|Item|LoaderSlim|PlaybackItem)$", ""),
        ],
        "table": {},
    },
    "online/match": {
        "past_limit": True,
        "rules": [
            (r"^NetMatch(Search|Filters|Found|InviteJoin|esBlocked|Presence)$|^NetQuickMatch$"
             r"|^NetNotifications$", "search"),
            (r"^NetMatch(Player|Peer|RosterGenerator)$|^NetCharacter$|^NetTeam$|^NetNationality$",
             "roster"),
            (r"^NetMatch", ""),
        ],
        "table": {},
    },
    "online/wfc": {
        "past_limit": True,
        # The modules of the worker thread that talks to the online service.
        "rules": [
            (r"^(Any|Com|ComText|Fri|Mem|Mma|Msg|Pkt|RecvBuffers|Rnk|RnkTable|Soc|Sta|Usr)$",
             "worker"),
            (r"^Wfc", ""),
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
    """The files at PATH's own level, its CMakeLists.txt aside."""
    return sorted(f for f in os.listdir(path)
                  if f != "CMakeLists.txt" and os.path.isfile(os.path.join(path, f)))


def plan():
    """Returns {old path: new path} for the files that move; stops on strays."""
    moves, strays, split = {}, [], []
    for folder in FOLDERS:
        names = level_files(os.path.join("src", folder))
        if FOLDERS[folder].get("past_limit") and len(names) <= LIMIT:
            continue
        split.append(folder)
        for name in names:
            stem, ext = os.path.splitext(name)
            sub = classify(folder, stem) if ext in SOURCE_EXT else None
            old = f"src/{folder}/{name}"
            if sub is None:
                strays.append(old)
            elif sub:
                new = f"src/{folder}/{sub}/{name}"
                if os.path.exists(new):
                    strays.append(f"{old} (its subfolder already holds {new})")
                moves[old] = new
    moves.update(follow_tests(split))
    if strays:
        print("split-folders: no rule places these files; add them to FOLDERS:", file=sys.stderr)
        for s in strays:
            print(f"  {s}", file=sys.stderr)
        sys.exit(1)
    return moves


def follow_tests(split):
    """{old path: new path} for the tests in a crowded test folder of a SPLIT
    folder whose class goes to a subfolder: "FooTest.cpp" follows "Foo"."""
    moves = {}
    for folder in split:
        path = f"tests/{folder}"
        if not os.path.isdir(path) or len(level_files(path)) <= LIMIT:
            continue
        for name in level_files(path):
            stem = name[:-len("Test.cpp")] if name.endswith("Test.cpp") else None
            sub = classify(folder, stem) if stem else None
            if sub and not os.path.exists(f"{path}/{sub}/{name}"):
                moves[f"{path}/{name}"] = f"{path}/{sub}/{name}"
    return moves


def mend_test_includes(moves):
    """A moved test sits one folder deeper: its includes of files beside its old
    place ("Helper.h", "../other/Helper.h") climb one folder more."""
    include = re.compile(r'^(\s*#\s*include\s+")([^"]+)"', re.M)
    for old, new in moves.items():
        if not old.startswith("tests/"):
            continue
        here = os.path.dirname(old)
        up = "../" * (new.count("/") - old.count("/"))

        def climb(m):
            target = m.group(2)
            if target.startswith("../") or os.path.isfile(os.path.join(here, target)):
                return f'{m.group(1)}{up}{target}"'
            return m.group(0)

        with open(new, encoding="utf-8") as f:
            text = f.read()
        mended = include.sub(climb, text)
        if mended != text:
            with open(new, "w", encoding="utf-8") as f:
                f.write(mended)


def is_cmake(path):
    return os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


def rewrite_text(moves, stale):
    """Rewrites includes and mentions of moved files across the tracked text files,
    and includes and mentions of STALE paths (CMake entries of those stay)."""
    # "folder/File.ext" as an include names it, alone or after "src/".
    named = {old[len("src/"):]: new[len("src/"):] for old, new in {**stale, **moves}.items()
             if old.startswith("src/")}
    needles = {os.path.dirname(k) + "/" for k in named}
    token = re.compile(r"[\w./-]+")
    changed = 0
    for path in git("ls-files").splitlines():
        if not path.startswith(TEXT_ROOTS) or path == "scripts/split-folders.py":
            continue
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
            continue
        # A CMake file names the files below it by paths relative to itself.
        relative = {}
        if is_cmake(path) and os.path.dirname(path):
            base = os.path.dirname(path)
            relative = {os.path.relpath(old, base): os.path.relpath(new, base)
                        for old, new in moves.items() if old.startswith(base + "/")}
        if not relative and not any(n in text for n in needles):
            continue

        def fix(m):
            whole = m.group(0)
            word = whole.rstrip(".-")
            rest = whole[len(word):]
            if word in named:
                return named[word] + rest
            if word in relative:
                return relative[word] + rest
            at = word.find("src/")
            while at != -1:
                if word[at + 4:] in named:
                    return word[:at + 4] + named[word[at + 4:]] + rest
                at = word.find("src/", at + 1)
            return whole

        new = token.sub(fix, text)
        if new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
            changed += 1
    return changed


def stale_paths():
    """{old path: new path} for the files already in a rule's subfolder, so that
    an include of a file's old place written after its move is mended too."""
    stale = {}
    for folder, spec in FOLDERS.items():
        subs = {sub for _, sub in spec["rules"]} | set(spec["table"].values())
        seen = {}
        for sub in sorted(subs - {""}):
            path = f"src/{folder}/{sub}"
            if os.path.isdir(path):
                for name in level_files(path):
                    seen.setdefault(name, []).append(f"{path}/{name}")
        for name, places in seen.items():
            old = f"src/{folder}/{name}"
            if len(places) == 1 and not os.path.exists(old):
                stale[old] = places[0]
    return stale


def move(moves):
    by_dest = {}
    for old, new in sorted(moves.items()):
        by_dest.setdefault(os.path.dirname(new), []).append(old)
    for dest, files in sorted(by_dest.items()):
        os.makedirs(dest, exist_ok=True)
        git("mv", *files, dest + "/")


def crowded(moves):
    """Folders under src/ and tests/ that hold more than LIMIT files once MOVES are made."""
    counts = {}
    for root in ("src", "tests"):
        for dirpath, _, _ in os.walk(root):
            counts[dirpath] = len(level_files(dirpath))
    for old, new in moves.items():
        counts[os.path.dirname(old)] -= 1
        counts[os.path.dirname(new)] = counts.get(os.path.dirname(new), 0) + 1
    return sorted((d, n) for d, n in counts.items() if n > LIMIT)


def main():
    if not os.path.isdir("src") or not os.path.isdir(".git") and not os.path.isfile(".git"):
        print("split-folders: run from the project root", file=sys.stderr)
        return 1
    moves = plan()
    for folder in FOLDERS:
        into = {}
        for old, new in moves.items():
            if os.path.dirname(old) == f"src/{folder}":
                sub = os.path.relpath(os.path.dirname(new), f"src/{folder}")
                into[sub] = into.get(sub, 0) + 1
        stay = len(level_files(f"src/{folder}")) - sum(into.values())
        subs = ", ".join(f"{s}/ {n}" for s, n in sorted(into.items()))
        print(f"src/{folder}: {subs or 'nothing to move'}; {stay} stay at its own level")
    tests = sum(1 for old in moves if old.startswith("tests/"))
    if tests:
        print(f"tests/: {tests} tests follow their classes into subfolders")
    for d, n in crowded(moves):
        print(f"split-folders: {d} holds {n} files at its own level")
    if "--dry-run" in sys.argv[1:]:
        return 0
    changed = rewrite_text(moves, stale_paths())
    move(moves)
    mend_test_includes(moves)
    print(f"split-folders: moved {len(moves)} files, rewrote {changed} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
