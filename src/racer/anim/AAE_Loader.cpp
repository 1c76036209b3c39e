/*
 * Turns the XML parser's open, attribute and close calls into records of sound events, and finds a
 * record by its model hash. AnimData's numentries makes the list; each AnimAudioEntryList opens a
 * record and sizes an event array; each AnimAudioEntry fills one scratch event, copied into that
 * array when the element closes. Record and array stay apart in the loader until their list
 * element closes, when the record takes the array and the list takes the record. The loader keeps
 * ownership of the list, so what OfResource returns lives no longer than its loader.
 */
#include "racer/anim/AAE_Loader.h"

#include <cstdlib>
#include <cstring>

#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"

namespace {

constexpr uint32_t kAlignment = 4; // the event arrays' (XoAL0_NewArray raises it to the type's)

// One object from the library's allocator, on its type's own alignment (the
// host's pointers and vectors need more than the console's 4 bytes).
template <typename T, typename... Args>
T* NewFromAllocator(Args... args)
{
    return new (1, XoAllocationPool_A, alignof(T)) T(args...);
}

bool Is(const char* name, const char* wanted) { return name != nullptr && std::strcmp(name, wanted) == 0; }

// A whole decimal number, else false.
bool ReadLong(const char* text, long* value)
{
    // With no digits strtol leaves end at text, so an empty value fails; "12a" fails because end
    // stops at the "a". The value is written even on failure, so callers test the result first.
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

} // namespace

AAE_Loader::AAE_Loader(XoAL1_AudioManager* audioManager) : m_AudioManager(audioManager) {}

namespace {

void Release(AnimAudioData* record)
{
    if (record == nullptr)
        return;
    // The record's destructor does not free its events, so the array goes first, while the record
    // can still be read.
    XoAL0_Release(record->m_AnimAudioEntryData);
    delete record;
}

} // namespace

AAE_Loader::~AAE_Loader()
{
    if (m_AnimAudioDataList != nullptr) {
        const XoAL0_StaticList<AnimAudioData>& records = m_AnimAudioDataList->m_AnimAudioDataArray;
        for (int32_t i = 0; i < records.GetNumItems(); ++i)
            Release(records.get(i));
        delete m_AnimAudioDataList;
    }
    // A list or an event cut off by the document's end.
    Release(m_AnimAudioData);
    // A record gets its array pointer only when its list closes, so releasing the open record and
    // the open array separately frees nothing twice.
    XoAL0_Release(m_AnimAudioEntryArray);
    XoAL0_Release(m_AnimAudioEntry);
}

uint32_t AAE_Loader::OnElementOpen(const char* name)
{
    if (Is(name, "AnimAudioEntryList")) {
        // One left open by a list inside another is given up.
        Release(m_AnimAudioData);
        XoAL0_Release(m_AnimAudioEntryArray);
        m_AnimAudioData = NewFromAllocator<AnimAudioData>();
        // Each list starts with no events of its own.
        m_AnimAudioEntryArray = nullptr;
        // With a capacity of 0, events are dropped until this list's own numentries has made an
        // array.
        numberOfEntriesXml = 0;
        entryCounter = 0;
    } else if (Is(name, "AnimAudioEntry")) {
        XoAL0_Release(m_AnimAudioEntry);
        m_AnimAudioEntry = XoAL0_NewArray<AnimAudioEntry>(1, XoAllocationPool_A, kAlignment);
    }
    return 0;
}

uint32_t AAE_Loader::OnAttributeName(const char* name) { return XoAL0_XMLParserSlim::OnAttributeName(name); }

uint32_t AAE_Loader::OnAttributeValue(const char* value)
{
    long number = 0;
    // A refusal does not stop the parse: elements still open and close and records can still be
    // added, so only IsRefused tells that the result is incomplete.
    if (m_pRefusal != nullptr)
        return 0;
    if (CheckElementAttrib("AnimData", "numentries")) {
        // 256 records pass and 257 are refused. Text that is not a number is no refusal, but it
        // makes no list, and then every record is dropped at its close.
        if (ReadLong(value, &number) && (number < 0 || number > static_cast<long>(kMaxListsPerFile))) {
            m_pRefusal = "more records than a file may hold";
            return 0;
        }
        // Only the first readable count makes the list; a later one cannot replace it and lose the
        // records already in it.
        if (ReadLong(value, &number) && m_AnimAudioDataList == nullptr) {
            m_AnimAudioDataList = NewFromAllocator<AnimAudioDataList>();
            if (m_AnimAudioDataList != nullptr)
                m_AnimAudioDataList->m_AnimAudioDataArray.Create(static_cast<int32_t>(number & 0xFFFF));
        }
    } else if (m_AnimAudioData != nullptr && CheckElementAttrib("AnimAudioEntryList", "modelname")) {
        m_AnimAudioData->m_iObjectHash = Hash(value);
    } else if (m_AnimAudioData != nullptr && CheckElementAttrib("AnimAudioEntryList", "positionname")) {
        m_AnimAudioData->m_iPositionHash = Hash(value);
    } else if (m_AnimAudioData != nullptr && CheckElementAttrib("AnimAudioEntryList", "numentries")) {
        // A count outside 1 to 1024 makes no array and is no refusal: the record is still kept,
        // with no events.
        if (ReadLong(value, &number) && number > 0 && number <= static_cast<long>(kMaxEventsPerList)) {
            // Eight lists of 1024 reach 8192 exactly and pass; one event more is refused. The sum
            // cannot overflow, as both parts are bounded.
            if (m_uFileEvents + static_cast<uint32_t>(number) > kMaxEventsPerFile) {
                m_pRefusal = "more events than a file may hold";
                return 0;
            }
            // Counts the slots asked for, so a list that gives 100 twice uses up 200 of the file's
            // total.
            m_uFileEvents += static_cast<uint32_t>(number);
            XoAL0_Release(m_AnimAudioEntryArray); // a second "numentries" replaces the first
            m_AnimAudioEntryArray =
                XoAL0_NewArray<AnimAudioEntry>(static_cast<uint32_t>(number), XoAllocationPool_A, kAlignment);
            // When the allocation fails the capacity is 0, and the close handler stores nothing.
            numberOfEntriesXml = m_AnimAudioEntryArray != nullptr ? static_cast<uint32_t>(number) : 0;
        }
    } else if (m_AnimAudioEntry != nullptr && CheckElementAttrib("AnimAudioEntry", "flag")) {
        if (ReadLong(value, &number))
            m_AnimAudioEntry->flags = static_cast<uint32_t>(number);
    } else if (m_AnimAudioEntry != nullptr && CheckElementAttrib("AnimAudioEntry", "animname")) {
        m_AnimAudioEntry->animHash = Hash(value);
    } else if (m_AnimAudioEntry != nullptr && CheckElementAttrib("AnimAudioEntry", "hashname")) {
        m_AnimAudioEntry->hash = Hash(value);
    } else if (m_AnimAudioEntry != nullptr && CheckElementAttrib("AnimAudioEntry", "frame")) {
        m_AnimAudioEntry->frameIndex = std::strtof(value, nullptr);
    }
    return 0;
}

uint32_t AAE_Loader::OnElementClose(const char*)
{
    // Works from the parser's element stack rather than the name passed in, because the parent
    // matters too: an entry counts only directly inside a list, and a list only directly inside
    // AnimData.
    const char* element = GetStackElementName(0);
    const char* parent = GetStackElementName(-1);
    if (Is(element, "AnimAudioEntry") && Is(parent, "AnimAudioEntryList")) {
        // With numentries 2, a third event finds entryCounter at 2 and is dropped. The event is
        // copied by value, so the scratch one can be released straight after.
        if (m_AnimAudioEntry != nullptr && m_AnimAudioEntryArray != nullptr && entryCounter < numberOfEntriesXml)
            m_AnimAudioEntryArray[entryCounter++] = *m_AnimAudioEntry;
        XoAL0_Release(m_AnimAudioEntry);
        m_AnimAudioEntry = nullptr;
    } else if (Is(element, "AnimAudioEntryList") && Is(parent, "AnimData") && m_AnimAudioData != nullptr) {
        // The array is handed over before the record is added, so that releasing a record that
        // found no slot frees its events as well.
        m_AnimAudioData->m_AnimAudioEntryData = m_AnimAudioEntryArray;
        // The number stored, not the number announced: numentries 10 with three events gives 3. It
        // is at most 1024, so it fits 16 bits.
        m_AnimAudioData->m_NumAnimEntries = static_cast<uint16_t>(entryCounter);
        // A record with no slot is not kept.
        if (m_AnimAudioDataList == nullptr || m_AnimAudioDataList->m_AnimAudioDataArray.add_bottom(m_AnimAudioData) != 0)
            Release(m_AnimAudioData);
        // Both pointers are dropped because the list now owns the record and its array; otherwise
        // the next list or the destructor would free them again.
        m_AnimAudioData = nullptr;
        m_AnimAudioEntryArray = nullptr;
        numberOfEntriesXml = 0;
        entryCounter = 0;
    }
    return 0;
}

AnimAudioDataList* AnimAudioDataList::OfResource(const char* name)
{
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    // The cast is unchecked, so the name must be that of a resource loaded by an AAE_Loader.
    auto* loader = resources != nullptr ? static_cast<AAE_Loader*>(resources->GetResource(name, 0)) : nullptr;
    return loader != nullptr ? loader->GetAnimAudioDataList() : nullptr;
}

AnimAudioData* AnimAudioDataList::Find(uint32_t objectHash)
{
    // Goes over every slot, filled or not, hence the null test. The first record wins when two
    // share a hash.
    for (int32_t i = 0; i < m_AnimAudioDataArray.GetMaxItems(); ++i)
        if (AnimAudioData* data = m_AnimAudioDataArray.get(i); data != nullptr && data->m_iObjectHash == objectHash)
            return data;
    return nullptr;
}
