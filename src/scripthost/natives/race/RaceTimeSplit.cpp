/*
 * Turns counts of logic frames, or of finer lap units, into whole seconds and a millisecond rest,
 * then puts both through one split that caps at an hour.
 */
#include "scripthost/natives/race/RaceTimeSplit.h"

#include "framework/GameTime.h"

namespace VM {

namespace {

SplitTime Split(uint32_t seconds, uint32_t milliseconds)
{
    const uint32_t minutes = seconds / 60;
    if (minutes / 60 != 0)
        return {59, 59, 999, true};
    return {minutes % 60, seconds % 60, milliseconds, false};
}

} // namespace

uint32_t LogicRate() { return GameTime::ms_uiLogicRate != 0 ? GameTime::ms_uiLogicRate : 1; }

SplitTime SplitRaceTime(uint32_t frames)
{
    const uint32_t rate = LogicRate();
    // At a rate of 60, 150 frames give 2 seconds with 30 frames over, hence 500 milliseconds.
    const uint32_t seconds = frames / rate;
    return Split(seconds, (frames - seconds * rate) * 1000 / rate);
}

SplitTime SplitLapTime(uint32_t time)
{
    // Worked in 64 bits so that neither this product nor the rest times 1000 wraps at 32.
    const uint64_t perSecond = static_cast<uint64_t>(LogicRate()) * kLapTimeUnit;
    const uint64_t seconds = time / perSecond;
    const uint64_t rest = time - seconds * perSecond;
    return Split(static_cast<uint32_t>(seconds), static_cast<uint32_t>(rest * 1000 / LogicRate() / kLapTimeUnit));
}

} // namespace VM
