// Feeds arbitrary bytes to the track editor file as a loaded file: taken in
// (SetData) and, when its counts fit, applied at two race set-ups with a
// trigger manager and a trackside camera; the triggers made are checked
// against a step. The input is placed in a game-heap buffer of exactly its
// size, so a read past it meets the heap's guard.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "track/circuit/EditorFile.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerManager.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

struct FuzzRace : TrackGameServices {
    TriggerManager m_triggers;
    TriggerManager* GetTriggerManager() override { return &m_triggers; }
    bool SetTrackCameraEdit(uint32_t hash, const TrackCameraEdit&) override { return hash == Hash("existing_cam"); }
};

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    auto* buffer = static_cast<uint8_t*>(mem::memalign(64, static_cast<uint32_t>(size)));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data, size);
    {
        FuzzRace race;
        TrackGameServices::Set(&race);
        EditorFile file;
        file.SetFileName("fuzz");
        if (file.SetData(buffer, static_cast<uint32_t>(size))) {
            file.SetupData();
            file.SetupData();
            for (TriggerBase* t = race.m_triggers.GetFirstTrigger(); t != nullptr; t = t->m_pNext)
                TriggerManager::ActivateTrigger(t, true);
            race.m_triggers.CheckTriggers(KoVector3(0, 100, 0), KoVector3(0, -100, 0),
                                          [](TriggerEvent*, void*, TriggerBase*) {}, nullptr);
        }
        TrackGameServices::Set(nullptr);
    }
    mem::free(buffer);
    return 0;
}
