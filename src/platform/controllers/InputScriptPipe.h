#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/controllers/InputScript.h"

// An input script read from a pipe as its writer writes it: each whole line
// joins the script as it comes, and the last one once the writer closes the
// pipe; at most 64 MiB in all, as for a file. Every wait is bounded and ends
// at once when POWER is pressed, by a signal too (SIGINT, SIGTERM).
class InputScriptPipe {
public:
    enum class Outcome : uint8_t {
        More,        // the writer goes on
        Ended,       // the writer closed the pipe: the script is whole
        Silent,      // nothing came within the wait
        Interrupted, // POWER was pressed before or during the wait
        Failed,      // `error` says why: a bad line, a read error, too much text
    };

    InputScriptPipe() = default;
    ~InputScriptPipe() { Stop(); }
    InputScriptPipe(const InputScriptPipe&) = delete;
    InputScriptPipe& operator=(const InputScriptPipe&) = delete;

    // Reads the pipe `fd` (opened non-blocking), which it closes when done.
    void Start(int fd);
    // Closes the pipe and forgets a line begun.
    void Stop();
    // Until the writer has closed the pipe (or the reading failed).
    bool Reading() const { return m_fd >= 0; }
    // Whether a writer has opened the pipe yet: until then it reads as
    // nothing written, not as ended.
    bool Heard() const { return m_heard; }

    // Reads what the writer has sent and adds its whole lines to `script`.
    // When nothing has come it waits for it up to `waitMs` (0: not at all,
    // and the outcome is More).
    Outcome Read(InputScript& script, int waitMs, InputScriptError* error);

private:
    // Keeps `size` more bytes of text and hands the whole lines to `script`.
    bool Take(InputScript& script, const char* text, size_t size, InputScriptError* error);
    // Says why, stops reading.
    Outcome Fail(InputScriptError* error, const char* why);

    int m_fd = -1;
    bool m_heard = false;
    size_t m_total = 0; // bytes read in all
    // A line begun and not yet ended, in C-library memory like the script's.
    char* m_partial = nullptr;
    size_t m_partialSize = 0;
    size_t m_partialCapacity = 0;
};
