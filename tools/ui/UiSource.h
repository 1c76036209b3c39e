#pragma once

#include <string>

#include "UiSetWriter.h"
#include "UiTextWriters.h"

// The text form of a UI set (UI_FORMAT.md): key sets, objects and scenes
// for the common and the language data file. False, with "line N: ..." in
// `error`, for a line it cannot read.
struct UiSetSource {
    UiFileWriter common;
    UiFileWriter language;
};

// `glyphs` draws the sample fonts (null: hollow boxes).
bool ParseUiSource(const std::string& text, UiSetSource* out, std::string* error,
                   const UiGlyphBitmaps* glyphs = nullptr);
