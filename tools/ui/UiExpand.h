#pragma once

#include <string>
#include <vector>

// A line of a UI set's text form, with its number in the source.
struct UiSourceLine {
    int number;
    std::string text;
};

// Expands the text form's repetitions (UI_FORMAT.md) into plain lines:
// comments go, each `for NAME... in WORD...` ... `end` block repeats once a
// turn of words (one a name) with `$NAME` (or `${NAME}`) replaced, and a word (outside quotes) holding
// `{A..B}` (whole numbers) or `{a,b,...}` becomes one word per item. The
// lines keep their source numbers. False, with "line N: ..." in `error`,
// for a block that does not close, an unknown `$NAME` or a bad range.
bool ExpandUiSource(const std::string& text, std::vector<UiSourceLine>* out, std::string* error);
