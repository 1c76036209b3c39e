// Feeds arbitrary bytes to the item profile load as the start-up load makes
// it: the tuning-table fix-up, then the sheets read into profiles and
// looked up by model and sheet. The file sits in a game-heap buffer of
// exactly its size, so that a read past its end meets the heap's poisoned
// block tail; the profiles are walked and freed after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../../resources/fuzz/TuningTableFuzz.h"
#include "items/manager/ItemProfileManager.h"

namespace {

// Touches every profile, and looks each one's model up on its own sheet,
// on any sheet and by name.
uint32_t Walk()
{
    uint32_t sum = 0;
    for (const ItemProfile_Base* p = ItemProfileManager::ms_pItemProfiles; p != nullptr; p = p->m_pNext) {
        const auto& profile = static_cast<const ItemProfile&>(*p);
        sum += static_cast<uint32_t>(std::strlen(profile.m_szModelTreeName) + std::strlen(profile.m_AudioItemName));
        sum += profile.m_NavObjectInfo.m_uiFlags + profile.m_AudioPoolQty;
        if (const ItemProfile* found = ItemProfileManager::FindProfile(profile.m_uiModelTreeNameHash, p->m_uiSheet))
            sum += found->m_uiSheet;
        if (const ItemProfile* found = ItemProfileManager::FindProfile(profile.m_szModelTreeName, 0))
            sum += found->m_uiSheet;
    }
    for (ItemProfile* p = ItemProfileManager::GetNextProfileTrack(nullptr, 0); p != nullptr;
         p = ItemProfileManager::GetNextProfileTrack(p, 0))
        sum += p->m_uiModelTreeNameHash;
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietTuningTableFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunTuningTableInput(data, size, [](const ExcelData& table) {
        ItemProfileManager::Init(table);
        volatile uint32_t sink = Walk();
        (void)sink;
        ItemProfileManager::Shutdown();
    });
}
