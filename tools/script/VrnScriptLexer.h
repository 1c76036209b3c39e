#pragma once

#include <string>
#include <vector>

// The tokens of the script language (LANGUAGE.md): names, numbers as
// written, strings with their escapes undone, #"name" hashes and
// punctuation, each with its line and column. Comments and white space are
// skipped.

struct Token {
    enum Kind { kEnd, kIdent, kInt, kUInt, kFloat, kString, kHash, kPunct } kind = kEnd;
    std::string text; // identifier, punctuation, string contents, or the number as written
    int line = 1;
    int column = 1;
};

// The whole text as tokens ending with a kEnd token; false, with the
// offending place in `bad` and a message, for a character or string the
// language does not have.
bool VrnScriptTokenize(const std::string& source, std::vector<Token>* out, Token* bad, std::string* error);
