/*
 * Keeps remote racers in step with the records received for them. Each network step, UpdateNetwork
 * measures how long a racer has been silent, switches it between network and AI control, corrects
 * its body towards the interpolated prediction and frees old record slots. Correct runs only under
 * network control, so an AI-driven racer is not pulled towards stale records. Times here are ticks
 * of the game logic's network time, apart from the silence, which is three times the ticks.
 */
#include "online/NetRacerServices.h"

#include <cmath>

#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "online/NetGameLogic.h"
#include "online/racer/NetRacerResults.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerNetServices.h"

namespace {

// Records this many numbers behind the newest are dropped from the ring.
constexpr int32_t kRecordsKept = 30;
// A record is numbered by its sender's time: one goes out every third tick.
constexpr int32_t kTicksPerRecord = 3;
// A remote racer silent for longer (3 x ticks) is driven by the AI.
constexpr int32_t kOutOfSyncLimit = 350;
constexpr uint32_t kPredictionIndex = 2;
constexpr float kDegreesPerRadian = 57.2958f;
// Keeps the arc cosine table's index, 2048 * (1 + c), from 0 to 4095; a cosine of exactly 1 would
// give 4096.
constexpr float kMaxCosine = 0.99999f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Length(const KoVector3& v) { return std::sqrt(v.GetLengthSquared().v); }

// Hands a silent remote racer to the AI and a heard one back, a step later.
void SwitchControl(Racer& racer, bool isNet)
{
    // Once its human has left, a racer is not switched by this function again.
    if (racer.m_bHumanLeftNetGame || racer.m_pControl == nullptr)
        return;
    // 116 silent ticks give 348 and change nothing; 117 give 351 and call in the AI. The isNet
    // tests keep a switch from being asked for when that control is already in place.
    if ((Racer::s_bDebugAIEnable || racer.m_iOutOfSyncTime > kOutOfSyncLimit) && isNet)
        MessageManager::Send(MSG_SWITCH_NETWORK_TO_AI_PACIFIST_CONTROL, nullptr, racer.m_pControl, 0, 1);
    else if (racer.m_iOutOfSyncTime < kOutOfSyncLimit && !isNet)
        MessageManager::Send(MSG_SWITCH_AI_CONTROL_TO_NETWORK, nullptr, racer.m_pControl, 0, 1);
}

// Steers the body towards the prediction for this tick: the position snaps
// across a large gap and blends across a small one, the velocity makes up
// the rest, the rotation blends.
void Correct(Racer& racer, int32_t now)
{
    Prediction& prediction = racer.m_PredictedPositions[kPredictionIndex];
    racer.m_pCurrentPrediction = &prediction;
    prediction.time = now;
    prediction.position = racer.m_InterpolatePosition.EvaluatePosition(static_cast<uint32_t>(now), true);
    prediction.orientation = racer.m_InterpolateOrientation.EvaluateOrientation(static_cast<uint32_t>(now));
    racer.m_iLastPacket = racer.m_iNewestPacket;
    const float b = Clamp01(Racer::s_fInterpBlendFactor);
    const float dt = GameTime::ms_fLogicTime.v;
    const KoVector3 p = racer.m_vPosition, v = racer.m_vLinearVelocity;

    const KoVector3 d = prediction.position - p;
    const float gap = Length(d);
    KoVector3 n = p;
    // A snap takes precedence over a blend; with neither, n stays at the present position.
    if (Racer::s_bPosSnapEnable && gap > Racer::s_fPosSnapThresh)
        n = prediction.position;
    else if (Racer::s_bPosBlendEnable && gap > Racer::s_fPosBlendThresh)
        n = p + d * KoFloatInVec(b);
    racer.m_vScaledLinearVelocity = v * KoFloatInVec(dt);
    // The difference between the position change chosen above and the travel the velocity already
    // gives this tick. With a travel of 2, a change of 4 and b of 0.5, e is 2 and the step becomes
    // 3.
    const KoVector3 e = (n - p) - v * KoFloatInVec(dt);
    KoVector3 step = v * KoFloatInVec(dt);
    if (Racer::s_bVelBlendEnable && Length(e) > Racer::s_fVelBlendThresh)
        step = step + e * KoFloatInVec(b);

    const KoQuaternion& r = racer.m_qRotation;
    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubling below: 0.5 means a half angle of 60 degrees and an angle of 120.
    float c = r.m_Quat.DotProduct(prediction.orientation.m_Quat).v;
    c = c < -kMaxCosine ? -kMaxCosine : (c > kMaxCosine ? kMaxCosine : c);
    const float angle = 2.0f * acosTbl[static_cast<uint32_t>(2048.0f * (1.0f + c))] * kDegreesPerRadian;
    KoQuaternion q = r;
    if (Racer::s_bRotSnapEnable && angle > Racer::s_fRotSnapThresh)
        q = prediction.orientation;
    else if (Racer::s_bRotBlendEnable && angle > Racer::s_fRotBlendThresh)
        r.Slerp(prediction.orientation, KoFloatInVec(b), q);
    q.m_Quat.Normalise();
    // With interpolation off the prediction and scaled velocity are still recorded, but the body
    // is not moved.
    if (!g_NetGameLogic.m_bRacerInterpolationEnabled)
        return;
    racer.SetPosition(n);
    // A step that is not finite stops the racer rather than spreading into its velocity.
    const bool finite = std::isfinite(step.x) && std::isfinite(step.y) && std::isfinite(step.z);
    racer.m_vLinearVelocity = finite ? step * KoFloatInVec(1.0f / dt) : KoVector3(0.0f, 0.0f, 0.0f);
    racer.m_qRotation = q;
    racer.m_bWorldTransformDirty = true;
}

class NetRacerServices : public RacerNetServices {
public:
    bool IsLocal(uint32_t id) const override { return g_NetGameLogic.IsLocal(static_cast<int32_t>(id)); }
    bool IsLocalControl(uint32_t id) const override
    {
        return g_NetGameLogic.IsLocalControl(static_cast<int32_t>(id));
    }
    bool IsRacerInterpolationEnabled() const override { return g_NetGameLogic.m_bRacerInterpolationEnabled; }

    // A remote racer follows the records its console sent.
    void UpdateNetwork(Racer& racer) override
    {
        // Nothing is done until a record numbered above 0 has arrived.
        if (g_NetGameLogic.m_bNetInitialised && racer.m_iNewestPacket > 0) {
            const bool isNet =
                racer.m_pControl != nullptr && racer.m_pControl->GetCurrentStateID() == STATE_Control_Network;
            const int32_t now = g_NetGameLogic.m_iNetworkTime;
            racer.m_iOutOfSyncTime =
                static_cast<int32_t>(3.0f * static_cast<float>(now - racer.m_iLastPacketTime));
            SwitchControl(racer, isNet);
            // isNet was read before the switch was requested, and the switch comes a step later,
            // so the correction still matches the control in force now.
            if (isNet && racer.m_iNumPhysicsUpdates >= 2)
                Correct(racer, now);
            FreeOldSlots(racer);
        }
    }
    void SynchroniseRaceResult(Racer& racer) override { NetRacerResults::SynchroniseRaceResult(racer); }

private:
    static void FreeOldSlots(Racer& racer)
    {
        // With newest record 100 this is 3 * 70 = 210, and slots timed 210 or earlier are freed.
        // Below record 30 the result is negative and is raised to 0.
        int32_t oldest = kTicksPerRecord * (racer.m_iNewestPacket - kRecordsKept);
        if (oldest < 0)
            oldest = 0;
        for (PacketBuffer& slot : racer.m_DataPackets)
            if (slot.time <= oldest)
                slot.time = -1;
    }
};

NetRacerServices g_netRacerServices;

} // namespace

void InstallNetRacerServices() { RacerNetServices::Set(&g_netRacerServices); }

void RemoveNetRacerServices() { RacerNetServices::Set(nullptr); }
