// Feeds arbitrary bytes to the AI profile load as the start-up load makes
// it: the tuning-table fix-up, then the seven sheets read into profiles and
// the game styles' and levels' names resolved. The file sits in a game-heap
// buffer of exactly its size, so that a read past its end meets the heap's
// poisoned block tail; the profiles are walked and freed after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../../resources/fuzz/TuningTableFuzz.h"
#include "control/ai/AIProfileManager.h"

namespace {

// Touches what the profiles hold: their names and every reference.
uint32_t Walk()
{
    using M = AIProfileManager;
    uint32_t sum = 0;
    const AIProfile_Base* heads[] = {M::ms_pBehaviors, M::ms_pGeneral,     M::ms_pAggression, M::ms_pHandling,
                                     M::ms_pPerformance, M::ms_pGameStyles, M::ms_pLevels};
    for (const AIProfile_Base* p : heads)
        for (; p != nullptr; p = p->m_pNext)
            sum += static_cast<uint32_t>(std::strlen(p->m_szName)) + p->m_uiNameHash;
    for (const AIProfile_GameStyle* g = M::ms_pGameStyles; g != nullptr;
         g = static_cast<const AIProfile_GameStyle*>(g->m_pNext))
        for (int k = 0; k < AIProfile_GameStyle::kPositions; ++k)
            sum += (g->m_aBehaviour[k] != nullptr ? g->m_aBehaviour[k]->m_uiNameHash : 0) +
                   (g->m_aAggression[k] != nullptr ? g->m_aAggression[k]->m_uiNameHash : 0);
    for (const AIProfile_Levels* l = M::ms_pLevels; l != nullptr; l = static_cast<const AIProfile_Levels*>(l->m_pNext))
        sum += l->m_pGameStyle != nullptr ? l->m_pGameStyle->m_uiNameHash : 0;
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
    return RunTuningTableInput(data, size, [](ExcelData& table) {
        AIProfileManager::Init(table);
        volatile uint32_t sink = Walk();
        (void)sink;
        AIProfileManager::Clear();
    });
}
