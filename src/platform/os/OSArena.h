#pragma once

// The operating system's memory arenas: for each bank, the range [lo, hi) of
// the host mapping that nobody has claimed yet. They start as the whole bank
// (host_arena::GetLayout); the heap set-up claims both by raising lo to hi.
// Not locked: the arenas are taken during the first allocation, before any
// other thread exists.

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* lo);

void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* lo);
