/*
 * Turns one pad reading into a classic controller's state: buttons through kPadMap, triggers by a
 * threshold, sticks by scaling. Sample builds the state afresh each time and carries over just the
 * last buttons and the change number.
 */
#include "platform/window/GamePadClassic.h"

#include <algorithm>

namespace host_window {

namespace {

// A stick axis from SDL's counts to the classic's, up positive.
int16_t StickCounts(int16_t axis, bool upIsNegative)
{
    // Widened before negating, as 32768 does not fit in 16 bits.
    const int32_t value = upIsNegative ? -static_cast<int32_t>(axis) : axis;
    // Dividing by 32767 takes 32767 to exactly full scale; the clamp below holds -32768, one count
    // further, within it.
    const int32_t scaled = value * kWPADClassicStickFullScale / 32767;
    return static_cast<int16_t>(std::clamp<int32_t>(scaled, -kWPADClassicStickFullScale, kWPADClassicStickFullScale));
}

} // namespace

InputScriptState GamePadClassic::Sample(const GamePadReading& reading)
{
    InputScriptState state{};
    state.present = true;
    state.device = kWPADDevClassic;
    state.id = m_id;
    for (const PadBinding& row : kPadMap) {
        if ((reading.buttons & (1u << row.button)) != 0)
            state.extButtons |= row.classic;
    }
    if (reading.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] >= kTriggerPressed)
        state.extButtons |= kWPADClassicZL;
    if (reading.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] >= kTriggerPressed)
        state.extButtons |= kWPADClassicZR;
    state.stick[0] = StickCounts(reading.axes[SDL_CONTROLLER_AXIS_LEFTX], false);
    state.stick[1] = StickCounts(reading.axes[SDL_CONTROLLER_AXIS_LEFTY], true);
    state.stick2[0] = StickCounts(reading.axes[SDL_CONTROLLER_AXIS_RIGHTX], false);
    state.stick2[1] = StickCounts(reading.axes[SDL_CONTROLLER_AXIS_RIGHTY], true);
    state.acc[2] = kWPADAccCountsPerG; // lying level

    // Going from L to L and R starts a new change; letting R go does not.
    if ((state.extButtons & ~m_lastButtons) != 0)
        ++m_line;
    m_lastButtons = state.extButtons;
    state.line = m_line;
    return state;
}

} // namespace host_window
