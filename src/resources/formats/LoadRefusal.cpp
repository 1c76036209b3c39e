/*
 * Keeps one refusal in static storage, where the first note wins until a clear; clearing lowers
 * only the flag, so a pointer fetched earlier sees its text replaced by the next note.
 */
#include "resources/formats/LoadRefusal.h"

#include <cstdarg>
#include <cstdio>

namespace {

LoadRefusal s_refusal;
bool s_noted = false;

} // namespace

void NoteLoadRefusal(const char* file, const char* format, ...)
{
    if (s_noted)
        return;
    s_noted = true;
    std::snprintf(s_refusal.file, sizeof s_refusal.file, "%s", file != nullptr ? file : "");
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_refusal.reason, sizeof s_refusal.reason, format, args);
    va_end(args);
}

void ClearLoadRefusal() { s_noted = false; }

const LoadRefusal* FirstLoadRefusal() { return s_noted ? &s_refusal : nullptr; }
