#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UiSetWriter.h"
#include "UiTextWriters.h"

// The text form of a UI set (UI_FORMAT.md): key sets, objects and scenes
// for the common and the language data file. False, with "line N: ..." in
// `error`, for a line it cannot read.
struct UiSetSource {
    UiFileWriter common;
    UiFileWriter language;
};

// Whether a set must keep the rules the game's runtime keeps (keys in frame
// order, fitting modes 0 to 5, defined fonts, no group inside itself), or
// may break them: tests build such sets to show the runtime survives them.
enum class UiSourceRules { kGame, kAnyShape };

// `glyphs` draws the sample fonts (null: hollow boxes). A text object's font
// must be defined in the text, or be one of `fontsBeside` (fonts the caller
// adds to the set itself).
bool ParseUiSource(const std::string& text, UiSetSource* out, std::string* error,
                   const UiGlyphBitmaps* glyphs = nullptr, const std::vector<uint32_t>& fontsBeside = {},
                   UiSourceRules rules = UiSourceRules::kGame);
