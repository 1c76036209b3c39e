#!/usr/bin/env python3
"""Sums up a coverage build's counts (scripts/coverage.sh runs it).

Usage: coverage-summary.py [--seams-apart] [--jobs N] BUILD_DIR

Reads every object's notes (.gcno) and counts (.gcda, none for an object
nothing ran) under BUILD_DIR through plain gcov's JSON, and prints:
  - per folder of src/ (and server/kartd), the functions and lines run;
  - the script natives never called (a native table's row whose function
    never ran), by file;
  - the functions never run, by file.
A function is one in the source: its variants (a constructor's complete and
base objects, a template's instances, a header's inline copy in each unit)
count once, as run when any of them ran. A line counts once likewise.

--seams-apart: the neutral defaults of the service interfaces (the virtual
methods with a body in a src/**/*Services.h or *Hooks.h, or their .cpp) that
never ran while a layer above overrides them, i.e. defaults replaced at
start-up, are taken out of the function figures and listed on their own
(their lines, a line or two each, stay in the line figures).
"""
import argparse
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SEAM_FILE = re.compile(r"(Services|Hooks)\.(h|cpp)$")
VIRTUAL = re.compile(r"virtual\s+(?!~)[\w:<>,*&\s]+?\b(\w+)\s*\(")
NATIVE_NAME = re.compile(r'\{\s*\d+,\s*\d+,\s*"(\w+)"')
NATIVE_ROW = re.compile(r'\{\s*"(\w+)",\s*([\w:<>, ]+?)\s*\}')
CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)[^;{()]*\{")
OVERRIDE = re.compile(r"\b(\w+)\s*\((?:[^;{()]|\([^;{()]*\))*\)\s*(?:const)?\s*(?:noexcept)?\s*(?:override|final)\b")


def gcov_json(notes):
    """The gcov JSON documents of the notes files (one each)."""
    out = subprocess.run(["gcov", "--json-format", "--stdout", *notes], capture_output=True, text=True,
                         cwd=os.path.dirname(notes[0]), check=False)
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]


class Coverage:
    """Functions and lines of the source files, merged over every unit."""

    def __init__(self):
        # (file, line, column) -> [shortest name, ran]
        self.functions = {}
        # (file, line) -> ran
        self.lines = {}

    def add(self, document):
        for entry in document.get("files", []):
            path = os.path.normpath(os.path.join(document.get("current_working_directory", ""), entry["file"]))
            for f in entry.get("functions", []):
                key = (path, f["start_line"], f["start_column"])
                name = f.get("demangled_name") or f["name"]
                held = self.functions.get(key)
                ran = f["execution_count"] > 0
                if held is None:
                    self.functions[key] = [name, ran]
                else:
                    if len(name) < len(held[0]):
                        held[0] = name
                    held[1] = held[1] or ran
            for line in entry.get("lines", []):
                key = (path, line["line_number"])
                self.lines[key] = self.lines.get(key, False) or line["count"] > 0


def folder_of(path, root):
    """The folder a source file is counted in (src/<top> or server/kartd), or None."""
    rel = os.path.relpath(path, root)
    parts = rel.split(os.sep)
    if parts[0] == "src" and len(parts) > 2:
        return "src/" + parts[1]
    if parts[:2] == ["server", "kartd"]:
        return "server/kartd"
    return None


def method_of(name):
    """The class and method of a demangled name: "a::B::Do(int) const" -> ("B", "Do")."""
    head = name.split("(", 1)[0]
    parts = re.split(r"::", head)
    return (re.sub(r"<.*", "", parts[-2]) if len(parts) > 1 else "", parts[-1].split()[-1] if parts[-1].split() else "")


def closing(text, brace):
    """The position of the brace that closes the one at `brace` (the text's end when none does)."""
    depth = 0
    for i in range(brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def seam_defaults(root):
    """{seam file: set of (class, method) defaults that some class overrides}: the virtual methods a
    *Services.h or *Hooks.h header declares, for that header and its .cpp."""
    texts = {}
    for dirpath, _, files in os.walk(os.path.join(root, "src")):
        for name in files:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(dirpath, name)
                with open(path, errors="replace") as f:
                    texts[path] = f.read()
    overridden = set()
    for text in texts.values():
        overridden.update(OVERRIDE.findall(text))
    seams = {}
    for path, text in texts.items():
        if SEAM_FILE.search(path) and path.endswith(".h"):
            # Each virtual method belongs to the innermost class whose body holds it.
            classes = [(m.end() - 1, closing(text, m.end() - 1), m.group(1)) for m in CLASS.finditer(text)]
            names = set()
            for m in VIRTUAL.finditer(text):
                if m.group(1) in overridden:
                    owners = [c for c in classes if c[0] < m.start() < c[1]]
                    names.add((max(owners)[2] if owners else "", m.group(1)))
            seams[path] = names
            seams[path[:-2] + ".cpp"] = names
    return seams


def summarise(coverage, root, seams):
    """Per folder [functions run, functions, lines run, lines], the never-run functions by file, and the
    seam defaults taken apart (file -> names)."""
    folders = {}
    never = {}
    apart = {}
    for (path, line, _), (name, ran) in sorted(coverage.functions.items()):
        folder = folder_of(path, root)
        if folder is None:
            continue
        if not ran and seams is not None and method_of(name) in seams.get(path, ()):
            apart.setdefault(path, []).append(name)
            continue
        counts = folders.setdefault(folder, [0, 0, 0, 0])
        counts[1] += 1
        if ran:
            counts[0] += 1
        else:
            never.setdefault(path, []).append((line, name))
    for (path, _), ran in coverage.lines.items():
        folder = folder_of(path, root)
        if folder is None:
            continue
        counts = folders.setdefault(folder, [0, 0, 0, 0])
        counts[3] += 1
        if ran:
            counts[2] += 1
    return folders, never, apart


def natives_never_called(root, never):
    """{file: [native names]} of the script natives whose function never ran: a row {"Name", Function}
    of a native table whose name the native function table lists. A row whose function is a
    template's instance counts as called when any instance ran (the instances are one function)."""
    with open(os.path.join(root, "src/scripthost/core/NativeFunctionRows.h")) as f:
        natives = set(NATIVE_NAME.findall(f.read()))
    rows = 0
    uncalled = {}
    for dirpath, _, files in os.walk(os.path.join(root, "src")):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(dirpath, name)
            with open(path, errors="replace") as f:
                text = f.read()
            unrun = [n for _, n in never.get(path, [])]
            for native, function in NATIVE_ROW.findall(text):
                if native not in natives:
                    continue
                rows += 1
                own = re.compile(r"(::|\b)" + re.escape(function.split("<")[0].split("::")[-1]) + r"[<(]")
                if any(own.search(n) for n in unrun):
                    uncalled.setdefault(path, []).append(native)
    return rows, uncalled


def share(run, total):
    return f"{100.0 * run / total:5.1f} %" if total else "    - "


def report(folders, never, apart, root, out):
    def row(name, c):
        out.write(f"{name:<24} {c[0]:>6} / {c[1]:<6} {share(c[0], c[1])}   {c[2]:>7} / {c[3]:<7} {share(c[2], c[3])}\n")

    out.write(f"{'folder':<24} {'functions run':>24}   {'lines run':>26}\n")
    game = [0, 0, 0, 0]
    whole = [0, 0, 0, 0]
    for name in sorted(folders):
        c = folders[name]
        row(name, c)
        if name.startswith("src/"):
            whole = [a + b for a, b in zip(whole, c)]
            if name not in ("src/devtools", "src/scripthost"):
                game = [a + b for a, b in zip(game, c)]
    row("src/ but devtools, scripthost", game)
    row("src/ whole", whole)
    if apart:
        count = sum(len(v) for v in apart.values())
        out.write(f"\nservice-interface defaults replaced at start-up, never run, not counted above: {count}\n")
        for path in sorted(apart):
            names = ", ".join(sorted("::".join(method_of(name)) for name in apart[path]))
            out.write(f"  {os.path.relpath(path, root)} ({len(apart[path])}): {names}\n")
    rows, uncalled = natives_never_called(root, never)
    out.write(f"\nscript natives never called: {sum(len(v) for v in uncalled.values())} of the {rows} in the native "
              f"tables\n")
    for path in sorted(uncalled, key=lambda p: (-len(uncalled[p]), p)):
        out.write(f"  {os.path.relpath(path, root)} ({len(uncalled[path])}): {', '.join(sorted(uncalled[path]))}\n")
    out.write(f"\nfunctions never run, by file ({sum(len(v) for v in never.values())}):\n")
    for path in sorted(never):
        out.write(f"{os.path.relpath(path, root)} ({len(never[path])})\n")
        for line, name in never[path]:
            out.write(f"  {line}: {name}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--seams-apart", action="store_true")
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build)
    notes = sorted(os.path.join(d, f) for d, _, files in os.walk(build) for f in files if f.endswith(".gcno"))
    if not notes:
        sys.exit(f"coverage-summary: {build} holds no coverage notes (scripts/build.sh {args.build} --coverage)")
    # gcov takes the notes of one folder at a time (it looks for counts beside them).
    by_folder = {}
    for path in notes:
        by_folder.setdefault(os.path.dirname(path), []).append(path)
    coverage = Coverage()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for documents in pool.map(gcov_json, by_folder.values()):
            for document in documents:
                coverage.add(document)
    seams = seam_defaults(root) if args.seams_apart else None
    folders, never, apart = summarise(coverage, root, seams)
    report(folders, never, apart, root, sys.stdout)


if __name__ == "__main__":
    main()
