// Feeds arbitrary text to the input-script parser (--input), then reads every
// controller's state back at frames from the first to the last, and the
// console lines; and the same text through a pipe as a writer would send it
// (--input naming a pipe), in two pieces cut anywhere, which must come to
// the same script.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/controllers/InputScript.h"
#include "platform/controllers/InputScriptPipe.h"

namespace {

// The script the text makes when a pipe's writer sends it in two pieces
// (`cut` bytes, then the rest); false when the reader refuses it.
bool ReadThroughPipe(const uint8_t* data, size_t size, size_t cut, InputScript* script)
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    InputScriptPipe reader;
    reader.Start(fds[0]);
    InputScriptError error{};
    bool ok = write(fds[1], data, cut) == static_cast<ssize_t>(cut) &&
              reader.Read(*script, 0, &error) != InputScriptPipe::Outcome::Failed;
    ok = ok && write(fds[1], data + cut, size - cut) == static_cast<ssize_t>(size - cut);
    close(fds[1]);
    return ok && reader.Read(*script, 1000, &error) == InputScriptPipe::Outcome::Ended;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text is libFuzzer's own buffer, exactly the input's size: the
    // parser must not need a terminating zero.
    InputScript script;
    InputScriptError error{};
    if (!script.Parse(reinterpret_cast<const char*>(data), size, &error))
        return 0;
    uint32_t sum = 0;
    for (int controller = 0; controller < kInputScriptControllers; ++controller) {
        for (uint32_t frame : {0u, 1u, 60u, 1000u, 100000u, 0xFFFFFFFFu}) {
            if (const InputScriptState* state = script.StateAt(controller, frame))
                sum += state->frame + state->buttons + static_cast<uint32_t>(state->stick[0]) + state->locks +
                       (state->keyCount > 0 ? state->keys[state->keyCount - 1] : 0u);
        }
    }
    uint32_t events = 0;
    const InputScriptEvent* event = script.Events(&events);
    for (uint32_t i = 0; i < events; ++i)
        sum += event[i].frame + static_cast<uint32_t>(event[i].driveState);
    volatile uint32_t sink = sum;
    (void)sink;

    // Within the pipe's own buffer, so that no write waits for the reader.
    constexpr size_t kPipeBuffer = 16 * 1024;
    if (size > kPipeBuffer)
        return 0;
    InputScript streamed;
    const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    if (!ReadThroughPipe(data, size, cut, &streamed) || streamed.LastFrame() != script.LastFrame())
        std::abort();
    uint32_t streamedEvents = 0;
    streamed.Events(&streamedEvents);
    if (streamedEvents != events)
        std::abort();
    return 0;
}
