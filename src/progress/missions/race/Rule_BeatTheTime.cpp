/*
 * Runs a countdown per racer that checkpoints refill. Each step handles the current racer's
 * checkpoint messages first and only then asks the plugin whether that racer is out, so a
 * checkpoint passed in the same step restarts the countdown before it is judged. The timers and
 * passed marks live in the plugin that startup adds; without it the runtime does nothing.
 */
#include "progress/missions/race/Rule_BeatTheTime.h"

#include <bit>
#include <cstdint>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "progress/missions/race/BeatTheTimePlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBeatTheTimeCheckpointEvent = 0xE80F8AB9u;
constexpr uint32_t kBeatTheTimeCheckpointComment = 0x1CDE096Eu;
constexpr uint32_t kBeatTheTimeOutComment = 0x9816AB41u;

// A checkpoint message carries one word in the bits of its value: the
// checkpoint in the high half and its seconds in the low half.
void PassCheckpoint(BeatTheTimePlugin& plugin, int racer, uint32_t value)
{
    // The value 0x0002000F, for example, is checkpoint 2 with 15 seconds.
    const uint32_t checkpoint = value >> 16;
    const auto seconds = static_cast<float>(value & 0xFFFFu);
    // The range test comes first, so an index past the last checkpoint never reaches the plugin. A
    // checkpoint already passed gives no more time.
    if (checkpoint >= BeatTheTimePlugin::kNumCheckpoints || plugin.GetPassedCheckpoint(racer, checkpoint))
        return;
    // Marked as passed at once, so a repeat of the message later in the queue is ignored.
    plugin.SetPassedCheckpoint(racer, checkpoint);
    plugin.ResetTimer(racer, seconds);
    MissionKind::StartSound(XoAudioInterface::GetNoiseFromEventID(kBeatTheTimeCheckpointEvent));
    MissionKind::HudComment(kBeatTheTimeCheckpointComment);
}

} // namespace

void BeatTheTime_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_TimeAttack");
    mission->AddPlugin(eBeatTheTime_Plugin);
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
}

void BeatTheTime_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<BeatTheTimePlugin*>(mission->lpGetPlugin(eBeatTheTime_Plugin));
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (plugin == nullptr || racer == nullptr)
        return;
    const auto id = static_cast<int>(racer->m_uRacerID);
    plugin->DisplayInstructions(id);
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        // The float is only a carrier: its bits are taken as they are, since a numeric conversion
        // would destroy the two packed halves.
        if (message.eMessageType == CheckPointPassed && Mission::AsRacer(message.lpdataA) == racer)
            PassCheckpoint(*plugin, id, std::bit_cast<uint32_t>(message.fdata));
    }
    // Out once: the sound and the line only when the racer leaves the race.
    if (plugin->EliminateRacer(id) && mission->bEliminateCarFromMission(racer)) {
        MissionKind::StartSound(mission->GetNoise_Elimination());
        MissionKind::HudComment(kBeatTheTimeOutComment);
    }
}
