#include "platform/controllers/InputScriptPipe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"

namespace {

// A wait looks for a POWER press at least this often, whether or not the
// signal broke it off.
constexpr int kWaitSliceMs = 50;

// Whole milliseconds, rounded up: a wait never ends early.
int64_t CeilMs(int64_t ns) { return ns > 0 ? (ns + 999999) / 1000000 : 0; }

// Waits up to `waitMs` for `fd` to hold something or its end: true when it
// does; false when the time ran out or POWER was pressed, by a signal too
// (`*interrupted`).
bool WaitReadable(int fd, int waitMs, bool* interrupted)
{
    const int64_t end = host_clock::MonotonicNs() + int64_t{waitMs} * 1000000;
    for (;;) {
        if (host_os::PowerPressed()) {
            *interrupted = true;
            return false;
        }
        const int64_t leftMs = CeilMs(end - host_clock::MonotonicNs());
        if (leftMs <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<int64_t>(leftMs, kWaitSliceMs))) > 0)
            return true;
    }
}

} // namespace

void InputScriptPipe::Start(int fd)
{
    Stop();
    m_fd = fd;
}

void InputScriptPipe::Stop()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_heard = false;
    m_total = 0;
    free(m_partial);
    m_partial = nullptr;
    m_partialSize = m_partialCapacity = 0;
}

InputScriptPipe::Outcome InputScriptPipe::Fail(InputScriptError* error, const char* why)
{
    if (error != nullptr) {
        error->line = 0;
        std::snprintf(error->message, sizeof error->message, "%s", why);
    }
    Stop();
    return Outcome::Failed;
}

bool InputScriptPipe::Take(InputScript& script, const char* text, size_t size, InputScriptError* error)
{
    if (m_partialSize + size > m_partialCapacity) {
        const size_t grown = std::max(m_partialSize + size, 2 * m_partialCapacity);
        char* larger = static_cast<char*>(realloc(m_partial, grown));
        if (larger == nullptr) {
            Fail(error, "out of memory");
            return false;
        }
        m_partial = larger;
        m_partialCapacity = grown;
    }
    std::memcpy(m_partial + m_partialSize, text, size);
    m_partialSize += size;
    // Whole lines go to the script; a line begun waits for its end.
    const char* last = static_cast<const char*>(memrchr(m_partial, '\n', m_partialSize));
    if (last == nullptr)
        return true;
    const size_t whole = static_cast<size_t>(last - m_partial) + 1;
    if (!script.Append(m_partial, whole, error)) {
        Stop();
        return false;
    }
    std::memmove(m_partial, m_partial + whole, m_partialSize - whole);
    m_partialSize -= whole;
    return true;
}

InputScriptPipe::Outcome InputScriptPipe::Read(InputScript& script, int waitMs, InputScriptError* error)
{
    if (m_fd < 0)
        return Outcome::Ended;
    const int64_t deadline = host_clock::MonotonicNs() + int64_t{waitMs} * 1000000;
    // What is left of the wait; false (with the outcome) once it is over.
    auto waitMore = [&](Outcome* outcome) {
        bool interrupted = false;
        const int64_t leftMs = CeilMs(deadline - host_clock::MonotonicNs());
        if (waitMs > 0 && leftMs > 0 && WaitReadable(m_fd, static_cast<int>(leftMs), &interrupted))
            return true;
        *outcome = interrupted ? Outcome::Interrupted : waitMs == 0 ? Outcome::More : Outcome::Silent;
        return false;
    };
    Outcome outcome = Outcome::More;
    // Until a writer opens it, the pipe reads as ended: only a wait tells.
    if (!m_heard) {
        pollfd ready{m_fd, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 && !waitMore(&outcome))
            return outcome;
        m_heard = true;
    }
    bool got = false;
    for (;;) {
        char buffer[64 * 1024];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            got = true;
            m_total += static_cast<size_t>(n);
            if (m_total > kInputScriptMaxBytes)
                return Fail(error, "larger than 64 MiB");
            if (!Take(script, buffer, static_cast<size_t>(n), error))
                return Outcome::Failed;
            continue;
        }
        if (n == 0) {
            // The writer closed the pipe: a last line without its end is whole.
            if (m_partialSize > 0 && !Take(script, "\n", 1, error))
                return Outcome::Failed;
            Stop();
            return Outcome::Ended;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Fail(error, "read error");
        if (got || !waitMore(&outcome))
            return got ? Outcome::More : outcome;
    }
}
