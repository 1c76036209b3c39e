#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"

// Where game code posts messages to the front-end scripts ("HUD_COUNTDOWN"
// to "hud", "SHOW_RESULTS_LIST" to "results", ...). The front-end script
// manager sits far above the game's subsystems, so it connects itself here
// at start-up and disconnects at shutdown; while nothing is connected every
// post is refused and every call answers null.
class FEMessagePort {
public:
    // sender, target and message are name hashes; sender 0 is anonymous and
    // target 0 reaches every running script. True when the message was
    // accepted, to be delivered on the scripts' next update.
    using PostFunction = bool (*)(uint32_t sender, uint32_t target, uint32_t message,
                                  const VrnScriptVM::VMValue& value);

    // A call of function `function` of the first running script `script`,
    // with the elements of `argument` as its arguments; its result.
    using CallFunction = VrnScriptVM::VMValue (*)(uint32_t script, uint32_t function,
                                                  const VrnScriptVM::VMValue& argument);

    static void Connect(PostFunction post) { s_post = post; }
    static void ConnectCall(CallFunction call) { s_call = call; }
    static void Disconnect()
    {
        s_post = nullptr;
        s_call = nullptr;
    }

    // A posted message (no reply expected).
    static bool Post(uint32_t sender, uint32_t target, uint32_t message,
                     const VrnScriptVM::VMValue& value = VrnScriptVM::null)
    {
        return s_post != nullptr && s_post(sender, target, message, value);
    }

    // A call made at once; null while nothing is connected.
    static VrnScriptVM::VMValue Call(uint32_t script, uint32_t function, const VrnScriptVM::VMValue& argument)
    {
        return s_call != nullptr ? s_call(script, function, argument) : VrnScriptVM::VMValue();
    }

private:
    static inline PostFunction s_post = nullptr;
    static inline CallFunction s_call = nullptr;
};
