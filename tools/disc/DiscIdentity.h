#pragma once

// The disc's identity file "disc.id" at the root of a disc directory: the
// four-character game code and the two-character maker code, letters A-Z or
// digits, then a line end. The game code chooses the console region: "Q7KP"
// Europe, "Q7KE" North America, anything else follows the display timing.

// Writes "<gameCode><makerCode>\n" to <discDir>/disc.id. False, with a
// message on standard error, when a code is malformed or the file cannot be
// written.
bool WriteDiscIdentity(const char* discDir, const char* gameCode, const char* makerCode);
