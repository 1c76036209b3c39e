#pragma once

// The game program's run, from its command line to its closing line: what
// `kart` does (main.cpp), callable in a process of its own making too, so
// that a benchmark or a test can run the main job in process. Returns the
// program's exit status: 0 after a run, 2 for a bad host option, input
// script or audio output file.
int RunKartProgram(int argc, char** argv);
