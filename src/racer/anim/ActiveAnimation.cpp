/*
 * Advances one clip's frame and blend weight per logic step, and works out the frame to draw
 * between two steps. Update keeps the frame before the step beside the one after it;
 * ComputeInterpolatedFrame blends the pair and reads a current frame that lies against the
 * direction of play as a wrap. Fades are stored as a weight change per step, which
 * UpdateBlendWeight applies.
 */
#include "racer/anim/ActiveAnimation.h"

#include <cmath>

#include "framework/GameTime.h"

// A logic step of 1/30 s gives 2 frames.
float AnimFramesPerStep() { return 60.0f * GameTime::ms_fLogicTime.GetAsFloat(); }

void ActiveAnimation::Update(bool noLoop)
{
    const float n = m_fNumFrames;
    m_fPreviousFrame = m_fCurrentFrame;
    m_fCurrentFrame += m_fSpeed * AnimFramesPerStep();
    // The loop count is the number of wraps left: with 2 the clip plays three times, then stops.
    const bool stops = m_uLoopCount == 0 || noLoop;
    if (m_fSpeed > 0.0f && m_fCurrentFrame >= n) {
        if (stops) {
            // Speed 0 keeps later steps from reaching the end again. The callback comes last, so
            // nothing here overwrites what it changes in the clip.
            m_fCurrentFrame = n;
            m_fSpeed = 0.0f;
            m_uFlags |= kFlagFinished;
            if (m_callBack.pCallback != nullptr)
                m_callBack.pCallback(m_callBack.pCallbackData, m_callBack.uCallbackContext,
                                     m_callBack.uCallbackContext2);
            return;
        }
        if (m_uLoopCount != kLoopForever)
            --m_uLoopCount;
        // The overshoot is kept so that looping stays in time: frame 31.5 of 30 becomes 1.5. A
        // clip of no length stays at 0, as fmod by 0 is not a number.
        m_fCurrentFrame = n > 0.0f ? std::fmod(m_fCurrentFrame, n) : 0.0f;
    } else if (m_fSpeed < 0.0f && m_fCurrentFrame <= 0.0f) {
        if (stops) {
            m_fCurrentFrame = 0.0f;
            m_fSpeed = 0.0f;
            m_uFlags |= kFlagFinished;
            return;
        }
        if (m_uLoopCount != kLoopForever)
            --m_uLoopCount;
        m_fCurrentFrame += n;
    }
}

void ActiveAnimation::UpdateBlendWeight()
{
    if (m_fBlendIn > 0.0f) {
        m_fWeight += m_fBlendIn;
        if (m_fWeight >= 1.0f) {
            m_fWeight = 1.0f;
            m_fBlendIn = 0.0f;
        }
    } else if (m_fBlendOut > 0.0f) {
        m_fWeight -= m_fBlendOut;
        if (m_fWeight <= 0.0f) {
            m_fWeight = 0.0f;
            m_fBlendOut = 0.0f;
        }
    }
}

void ActiveAnimation::StartBlendIn(float time, float initialWeight)
{
    m_fWeight = initialWeight;
    const float step = GameTime::ms_fLogicTime.GetAsFloat();
    // From weight 0.25 over 0.5 s with steps of 0.05 s, this adds 0.75 * 0.1 = 0.075 a step,
    // reaching 1 in about ten.
    m_fBlendIn = (1.0f - initialWeight) * (time > 0.0f ? step / time : 1.0f);
}

void ActiveAnimation::StartBlendOut(float time)
{
    // UpdateBlendWeight serves a fade-in first, so one left running would hold this fade-out back.
    m_fBlendIn = 0.0f;
    const float step = GameTime::ms_fLogicTime.GetAsFloat();
    m_fBlendOut = m_fWeight * (time > 0.0f ? step / time : 1.0f);
}

void ActiveAnimation::Restart()
{
    m_fCurrentFrame = m_fPreviousFrame = m_fPreviousInterpolated = 0.0f;
    // Loops already used up are not given back, and the weight and fades stay as they are.
    m_fSpeed = 1.0f;
    m_uFlags &= ~kFlagFinished;
}

void ActiveAnimation::Clear()
{
    const float current = m_fCurrentFrame, previous = m_fPreviousFrame, interpolated = m_fPreviousInterpolated;
    *this = ActiveAnimation();
    m_fCurrentFrame = current;
    m_fPreviousFrame = previous;
    m_fPreviousInterpolated = interpolated;
}

float ActiveAnimation::ComputeInterpolatedFrame(const KoFloatInVec& fraction)
{
    const float t = fraction.GetAsFloat();
    const float p = m_fPreviousFrame, c = m_fCurrentFrame, n = m_fNumFrames;
    float f = p;
    if (m_fSpeed > 0.0f) {
        if (c >= p) {
            f = p + (c - p) * t;
            if (m_uLoopCount == 0 && f > n - 1.0f)
                f = n - 1.0f;
        } else {
            // The current frame is moved one clip length on: from 29 to 1 of 30 at t 0.5 gives 29
            // + 2 * 0.5 = 30, drawn as 0.
            f = n > 0.0f ? std::fmod(p + (c + n - p) * t, n) : 0.0f;
        }
        // A drop of more than half the clip since the last drawn frame means a wrap: 29 to 0 of 30
        // is -29, below -15.
        if (m_callBack.pCallback != nullptr && f - m_fPreviousInterpolated < -0.5f * n)
            m_callBack.pCallback(m_callBack.pCallbackData, m_callBack.uCallbackContext, m_callBack.uCallbackContext2);
    } else if (m_fSpeed < 0.0f) {
        if (c <= p) {
            f = p + (c - p) * t;
            if (m_uLoopCount == 0 && f < 0.0f)
                f = 0.0f;
        } else {
            // Backwards, the current frame is moved one length down: from 1 to 29 of 30 at t 0.75
            // gives -0.5, drawn as 29.5.
            f = p + (c - n - p) * t;
            if (f < 0.0f)
                f += n;
        }
        if (m_callBack.pCallback != nullptr && f - m_fPreviousInterpolated > 0.5f * n)
            m_callBack.pCallback(m_callBack.pCallbackData, m_callBack.uCallbackContext, m_callBack.uCallbackContext2);
    }
    m_fPreviousInterpolated = f;
    return f;
}

void ActiveAnimation::ControlledByAnimStateController(const ActiveAnimation& source)
{
    m_fSpeed = source.m_fSpeed;
    m_fWeight = source.m_fWeight;
    m_fCurrentFrame = source.m_fCurrentFrame;
    // The next wrap test starts from the source's previous frame, not from a frame this clip drew
    // earlier.
    m_fPreviousFrame = m_fPreviousInterpolated = source.m_fPreviousFrame;
    m_fBlendIn = source.m_fBlendIn;
    m_fBlendOut = source.m_fBlendOut;
    m_uLoopCount = source.m_uLoopCount;
    m_uBoneMask = source.m_uBoneMask;
    if (source.IsLayered())
        m_uFlags |= kFlagLayered;
}

void ActiveAnimation::SetupCallback(LoopCallback callback, void* data, uint32_t context, uint32_t context2)
{
    m_callBack = {callback, data, context, context2};
}
