// Feeds arbitrary bytes to the animation sound lists' reader, in a
// game-heap buffer of exactly the input's size, and walks what it read,
// firing every event list as a playing clip would.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "racer/anim/AAE_Loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 1 << 20)
        return 0;
    auto* text = static_cast<char*>(mem::malloc(static_cast<uint32_t>(size)));
    if (text == nullptr)
        return 0;
    std::memcpy(text, data, size);
    auto* loader = new AAE_Loader(nullptr);
    loader->ParseData(text, static_cast<uint32_t>(size));
    uint32_t seen = 0;
    if (AnimAudioDataList* list = loader->GetAnimAudioDataList(); list != nullptr) {
        for (int32_t i = 0; i < list->m_AnimAudioDataArray.GetNumItems(); ++i) {
            const AnimAudioData* record = list->m_AnimAudioDataArray.get(i);
            for (uint16_t e = 0; e < record->m_NumAnimEntries; ++e) {
                const AnimAudioEntry& entry = record->m_AnimAudioEntryData[e];
                seen += entry.hash;
                // Every event's clip, over a step, a wrap and a stand-still.
                record->Process(entry.animHash, 0.0f, 30.0f, 100.0f);
                record->Process(entry.animHash, 90.0f, 10.0f, 100.0f);
                record->Process(entry.animHash, entry.frameIndex * 2.0f, entry.frameIndex * 2.0f, 100.0f);
            }
        }
    }
    delete loader;
    mem::free(text);
    return seen == 0xFFFFFFFFu ? 1 : 0;
}
