// Feeds arbitrary text to the input-script parser (--input), then reads every
// controller's state back at frames from the first to the last, and the
// console lines.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/controllers/InputScript.h"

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
    return 0;
}
