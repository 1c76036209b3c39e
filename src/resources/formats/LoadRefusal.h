#pragma once

// The first reason the file being loaded was refused for. The readers below
// the resource manager (the console back end, the chunked-file linker, the
// packages) note it as they refuse, naming the file they actually read; the
// manager clears it as each load starts and says it when the load fails.
// Main thread only.
struct LoadRefusal {
    char file[128];
    char reason[192];
};

// Keeps the reason unless one is kept already: the first refusal is the one
// worth saying, the later ones follow from it. `file` may be null (the
// requested name is said then).
void NoteLoadRefusal(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ClearLoadRefusal();
// Null when nothing was refused since the last clear.
const LoadRefusal* FirstLoadRefusal();
