// The tests that place a sounder: 2D pan, volume and pitch; 3D position,
// volume and distance. Each plays its settings one by one, then sweeps.
#include <cmath>
#include <iterator>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_Sounder.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoTestLib.h"

namespace {

// Degrees to radians as the tests have always turned them, which puts the
// quarter turns a little off the axes.
constexpr float kDegreesToRadians = 0.0175f;
// All angles share one radius, so that moving round the circle changes the direction and not the
// distance.
constexpr float kCircleRadius = 10.0f;

} // namespace

// Runs over many updates with m_MiniState as its position: 0 starts, 1 moves the value, 2 stops.
// `value` must be a member, since it has to survive between calls, and m_MiniState must be 0 when
// a sweep begins. Panning from -1 to 1 by 0.1 takes about twenty moves.
template <typename T, typename Apply>
void XoTestLib::Sweep(uint32_t elapsedMs, T& value, T start, T step, T end, bool rising, uint32_t periodMs,
                      Apply apply)
{
    switch (m_MiniState) {
    case 0:
        value = start;
        // Applied before Start(), so the noise is heard with the start value from its first
        // moment.
        apply(value);
        m_NoiseForAdvance->SetLoop(true);
        m_NoiseForAdvance->Start();
        m_TimeValue1 = 0;
        m_MiniState = 1;
        break;
    case 1:
        m_TimeValue1 += elapsedMs;
        // The period has to be exceeded, not just reached, and the time left over is dropped. With
        // a period of 50 ms and updates of 33 ms the value moves every 66 ms, and one call makes
        // at most one move.
        if (m_TimeValue1 <= periodMs)
            break;
        m_TimeValue1 = 0;
        // An unsigned T must reach a falling end exactly. 10000 by 250 comes to 0 after 40 moves;
        // a step of 300 would go from 100 to a wrapped, huge number and the sweep would run on.
        value = rising ? static_cast<T>(value + step) : static_cast<T>(value - step);
        apply(value);
        // Compared with >= and <= because repeated float additions may miss the end by a rounding
        // error; the last value can then lie slightly beyond it.
        if (rising ? value >= end : value <= end)
            m_MiniState = 2;
        break;
    // Stopping waits for the next call, so the end value is still heard for one update.
    // m_MiniState goes back to 0 for the sweep in the following step.
    default:
        m_NoiseForAdvance->Stop();
        m_MiniState = 0;
        Advance();
        break;
    }
}

// The cast is unchecked and relies on InitStep() having turned away an event that is not a
// sounder.
void XoTestLib::PrepareSounder2D(uint16_t volume, bool loop)
{
    m_NoiseForAdvance->SetVolume(volume);
    m_NoiseForAdvance->SetLoop(loop);
    static_cast<XoAL2_Sounder*>(m_NoiseForAdvance)->SetChannelType(XoAL1_ChannelType_2D);
    m_NoiseForAdvance->SetPan(0.0f);
}

void XoTestLib::PrepareSounder3D()
{
    // Volumes here are attenuations in hundredths of a decibel, so 1200 is 12 dB down and 0 is the
    // loudest.
    m_NoiseForAdvance->SetVolume(1200);
    m_NoiseForAdvance->SetLoop(false);
    static_cast<XoAL2_Sounder*>(m_NoiseForAdvance)->SetChannelType(XoAL1_ChannelType_3D);
    // The listener stays at the origin, with +z as the front that Place(0) uses.
    XoAudioInterface::SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    m_NoiseForAdvance->SetPosition({}, {});
}

// Angles run from the front towards the right: 0 gives (0, 0, 10), 90 gives roughly (10, 0,
// -0.04), 180 lies behind and 270 on the left. The small z at 90 comes from the rounded conversion
// factor.
void XoTestLib::Place(float degrees)
{
    const float angle = kDegreesToRadians * degrees;
    m_NoiseForAdvance->SetPosition({kCircleRadius * std::sin(angle), 0.0f, kCircleRadius * std::cos(angle)}, {});
}

uint32_t XoTestLib::UpdateType2DPan(uint32_t elapsedMs)
{
    constexpr float kPans[] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
    // Derived from the table, so another pan moves the sweeps along by itself; the step names and
    // kStartEndTable would still need changing by hand. Now the sweeps are steps 6 and 7 and
    // `_End` is 8.
    constexpr uint32_t kSweepUp = 1 + std::size(kPans);
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    const auto pan = [noise](float value) { noise->SetPan(value); };
    if (step == LastStep()) {
        // The noise can be null here, because a failed InitStep() jumps straight to this step.
        if (noise != nullptr)
            noise->SetPan(0.0f);
        m_NoiseForAdvance = nullptr;
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder2D(0, false);
            Advance();
        }
    } else if (step < kSweepUp) {
        // Repeated on each update while the noise plays. Step 1 takes entry 0, the right side, and
        // step 5 takes entry 4, the left.
        noise->SetPan(kPans[step - 1]);
        PlayAndAwait(noise);
    } else if (step == kSweepUp) {
        Sweep(elapsedMs, m_FloatValue1, -1.0f, 0.1f, 1.0f, true, 250, pan);
    } else {
        Sweep(elapsedMs, m_FloatValue1, 1.0f, 0.1f, -1.0f, false, 250, pan);
    }
    return 0;
}

// A larger value is quieter, so the rising sweep fades the noise out, from 0 to 100 dB down in 40
// moves of 2.5 dB, and the falling one brings it back.
uint32_t XoTestLib::UpdateType2DVolume(uint32_t elapsedMs)
{
    constexpr uint32_t kPlays = 11; // 0 to 60 dB down in steps of 6
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    const auto volume = [noise](uint32_t value) { noise->SetVolume(static_cast<uint16_t>(value)); };
    if (step == LastStep()) {
        if (noise != nullptr)
            noise->SetVolume(600);
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder2D(0, false);
            Advance();
        }
    } else if (step <= kPlays) {
        // Step 1 gives 0, step 2 gives 600 (6 dB down) and step 11 gives 6000 (60 dB down).
        noise->SetVolume(static_cast<uint16_t>((step - 1) * 600));
        PlayAndAwait(noise);
    } else if (step == kPlays + 1) {
        Sweep(elapsedMs, m_UInt32Value1, 0u, 250u, 10000u, true, 100, volume);
    } else {
        Sweep(elapsedMs, m_UInt32Value1, 10000u, 250u, 0u, false, 100, volume);
    }
    return 0;
}

// An offset of 1 is the unchanged pitch, which is why the last step puts it back.
uint32_t XoTestLib::UpdateType2DPitch(uint32_t elapsedMs)
{
    constexpr float kOffsets[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
    constexpr uint32_t kSweepUp = 1 + std::size(kOffsets);
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    const auto pitch = [noise](float value) { noise->SetFrequencyOffset(value); };
    if (step == LastStep()) {
        if (noise != nullptr)
            noise->SetFrequencyOffset(1.0f);
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder2D(0, false);
            Advance();
        }
    } else if (step < kSweepUp) {
        noise->SetFrequencyOffset(kOffsets[step - 1]);
        PlayAndAwait(noise);
    } else {
        // Must run before Sweep(), which starts the noise and leaves state 0 in the same call. The
        // sweep thus begins at 12 dB down, and the volume is set once for each sweep.
        if (m_MiniState == 0)
            noise->SetVolume(1200);
        if (step == kSweepUp)
            Sweep(elapsedMs, m_FloatValue1, 0.1f, 0.05f, 2.0f, true, 50, pitch);
        else
            Sweep(elapsedMs, m_FloatValue1, 2.0f, 0.05f, 0.1f, false, 50, pitch);
    }
    return 0;
}

uint32_t XoTestLib::UpdateType3DPosition(uint32_t elapsedMs)
{
    constexpr uint32_t kCentral = 1;
    constexpr uint32_t kAngles = 12; // 0 to 330 degrees in steps of 30
    constexpr uint32_t kSweepUp = kCentral + kAngles + 1;
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    const auto place = [this](float degrees) { Place(degrees); };
    if (step == LastStep()) {
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder3D();
            Advance();
        }
    } else if (step == kCentral) {
        noise->SetPosition({}, {});
        PlayAndAwait(noise);
    } else if (step < kSweepUp) {
        // Step 2 is 0 degrees and step 13 is 330, so the sweeps follow at 14 and 15.
        Place(30.0f * static_cast<float>(step - kCentral - 1));
        PlayAndAwait(noise);
    } else if (step == kSweepUp) {
        Sweep(elapsedMs, m_FloatValue1, 0.0f, 2.0f, 360.0f, true, 50, place);
    } else {
        Sweep(elapsedMs, m_FloatValue1, 360.0f, 2.0f, 0.0f, false, 50, place);
    }
    return 0;
}

uint32_t XoTestLib::UpdateType3DVolume(uint32_t)
{
    // Front, rear, left and right, each at six volumes.
    constexpr float kSides[] = {0.0f, 180.0f, 270.0f, 90.0f};
    // Four sides of six volumes fill steps 1 to 24, and `_End` is 25.
    constexpr uint32_t kVolumes = 6;
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    if (step == LastStep()) {
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder3D();
            Advance();
        }
    } else {
        // Division picks the side and the remainder the volume. Step 14 has index 13: side 2, the
        // left at 270 degrees, and volume 1, which is 600 or 6 dB down. That is the step named
        // "MidLeft6dB".
        const uint32_t index = step - 1;
        Place(kSides[index / kVolumes]);
        noise->SetVolume(static_cast<uint16_t>(index % kVolumes * 600));
        PlayAndAwait(noise);
    }
    return 0;
}

// Three sweeps along x from 200 to -200, one for each minimum distance. They start beyond the
// maximum distance, pass through the listener at 0 and leave on the other side. With 400 moves of
// more than 20 ms, each lasts over 8 seconds.
uint32_t XoTestLib::UpdateType3DDistance(uint32_t elapsedMs)
{
    constexpr float kMinimums[] = {1.0f, 10.0f, 50.0f};
    constexpr float kMaximum = 100.0f;
    XoAL2_Noise* noise = m_NoiseForAdvance;
    const uint32_t step = m_CurrentTestSubState;
    const auto slide = [noise](float x) { noise->SetPosition({x, 0.0f, 0.0f}, {}); };
    if (step == LastStep()) {
        EndStep();
    } else if (step == 0) {
        if (InitStep()) {
            PrepareSounder3D();
            Advance();
        }
    } else {
        // Done in state 0 alone, so the distances are in place before Sweep() starts the noise and
        // are not set again while it moves.
        if (m_MiniState == 0)
            noise->SetMinMaxDistance(kMinimums[step - 1], kMaximum);
        Sweep(elapsedMs, m_FloatValue1, 200.0f, 1.0f, -200.0f, false, 20, slide);
    }
    return 0;
}
