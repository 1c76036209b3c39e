#!/usr/bin/env python3
"""The coverage summary's merging of gcov's records: a function's variants and a header's copies in
several units count once, run when any ran; lines likewise; a seam's default replaced at start-up is
taken apart, but not an answer to it
nor a default no layer answers."""
import os
import runpy
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
summary = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "coverage-summary.py")))


def function(name, line, count, column=1):
    return {"name": "_Z" + name, "demangled_name": name, "start_line": line, "start_column": column,
            "execution_count": count}


def document(path, functions, lines):
    return {"current_working_directory": "/", "files": [{
        "file": path, "functions": functions,
        "lines": [{"line_number": n, "count": c} for n, c in lines]}]}


class SummaryTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "src/race"))
        header = os.path.join(self.root, "src/race/RaceHooks.h")
        with open(header, "w") as f:
            f.write("class RaceHooks {\n public:\n  struct Lap {\n    int time = 0;\n  };\n"
                    "  virtual bool IsOver() const { return false; }\n"
                    "  virtual void Quiet() {}\n};\n"
                    "class Answer : public RaceHooks {\n  bool IsOver() const override;\n};\n")
        self.header = header
        self.source = os.path.join(self.root, "src/race/Race.cpp")

    def summarise(self, documents, seams):
        coverage = summary.Coverage()
        for d in documents:
            coverage.add(d)
        return summary.summarise(coverage, self.root, summary.seam_defaults(self.root) if seams else None)

    def test_variants_and_copies_count_once(self):
        folders, never, _ = self.summarise([
            # Two units: the complete and base constructors (one source function) ran in the second
            # only; an inline template's two instances, one run; a function no unit ran.
            document(self.source, [function("Race::Race()", 10, 0), function("Lap<int>()", 20, 0),
                                   function("Unused()", 30, 0)], [(10, 0), (20, 0), (30, 0)]),
            document(self.source, [function("Race::Race() [base]", 10, 2), function("Lap<float>()", 20, 1),
                                   function("Unused()", 30, 0), function("Lambda", 20, 0, column=9)],
                     [(10, 2), (20, 1), (30, 0)]),
        ], seams=False)
        self.assertEqual(folders["src/race"], [2, 4, 2, 3])
        self.assertEqual(never[self.source], [(20, "Lambda"), (30, "Unused()")])

    def test_seam_default_taken_apart_only_when_overridden_in_its_class(self):
        functions = [function("RaceHooks::IsOver() const", 3, 0), function("RaceHooks::Quiet()", 4, 0),
                     function("Answer::IsOver() const", 7, 0)]
        for seams, counted, apart in ((False, 3, 0), (True, 2, 1)):
            folders, never, taken = self.summarise([document(self.header, functions, [])], seams)
            self.assertEqual(folders["src/race"][1], counted)
            self.assertEqual(sum(len(v) for v in taken.values()), apart)
        # Quiet has no override, and Answer::IsOver is the answer, not the default: both stay counted.
        self.assertEqual([name for _, name in never[self.header]], ["RaceHooks::Quiet()", "Answer::IsOver() const"])


if __name__ == "__main__":
    unittest.main()
