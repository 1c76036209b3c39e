#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"

// Where game code posts messages to the front-end scripts ("HUD_COUNTDOWN"
// to "hud", "SHOW_RESULTS_LIST" to "results", ...). The front-end script
// manager sits far above the game's subsystems, so it connects itself here
// at start-up and disconnects at shutdown; while nothing is connected every
// post is refused.
class FEMessagePort {
public:
    // sender, target and message are name hashes; sender 0 is anonymous and
    // target 0 reaches every running script. True when the message was
    // accepted, to be delivered on the scripts' next update.
    using PostFunction = bool (*)(uint32_t sender, uint32_t target, uint32_t message,
                                  const VrnScriptVM::VMValue& value);

    static void Connect(PostFunction post) { s_post = post; }
    static void Disconnect() { s_post = nullptr; }

    // A posted message (no reply expected).
    static bool Post(uint32_t sender, uint32_t target, uint32_t message,
                     const VrnScriptVM::VMValue& value = VrnScriptVM::null)
    {
        return s_post != nullptr && s_post(sender, target, message, value);
    }

private:
    static inline PostFunction s_post = nullptr;
};
