#pragma once

#include <cstdint>

// The surface-type definitions: a text of records
//
//   // a comment runs to the end of its line
//   <name> {
//       <keyword> <value>   ...
//   }
//
// Tokens are runs of characters other than space, tab, CR and LF. Keywords
// are case-sensitive; a token that is no keyword is skipped on its own. A bad
// value prints a line and keeps the field; a missing "{", a body cut off by
// the end of the text or a 257th record ends the parse with "Parse failed",
// the records before it kept. Diagnostics go to the game channel.

inline constexpr const char* kSurfaceDefinitionsFile = "Resource/surfacetypes.def";

// Queues the definitions file on the resource manager. Always true.
bool StartLoadSurfaceDefinitions();
// True once the resource manager no longer reports the file as loading.
bool WaitLoadSurfaceDefinitions();
// Parses the loaded file into the surface table and releases it. A file that
// could not be loaded gives a line naming it and an empty table; one that
// does not parse is refused as a start-up file, with its line.
bool ParseSurfaceDefintions();

// Parses `text` (zero-terminated, cut in place) into the surface table,
// appending to what is there. Null stands for a file that could not be read.
// When the parse fails, `why` (when given) says at which line and why.
bool ParseSurfaceDefinitionText(char* text, char* why = nullptr, uint32_t whySize = 0);
