#include "app/ResourceManager_Audio.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "framework/Settings.h"
#include "racer/anim/AAE_Loader.h"

namespace {

using Record = ResourceManager::ResDataBase;

constexpr uint32_t kStepStart = 0;
constexpr uint32_t kStepWaitQueue = 1;
// Room for a test event's or a file's name, the terminator included.
constexpr size_t kNameRoom = 256;
constexpr size_t kCarEventRoom = 129;

// A name that does not fit its buffer fails the record: a cut name would
// test or load another file.
bool ReportTooLong(const Record& record)
{
    DebugTTYPrint(tty::kAudio, "ResourceManager: the audio name \"%s\" is too long\n", record.m_pFileName);
    return false;
}

bool Format(char* out, size_t room, const char* format, const char* name, const Record& record)
{
    const int n = std::snprintf(out, room, format, name);
    return (n >= 0 && static_cast<size_t>(n) < room) || ReportTooLong(record);
}

void UpperCase(char* text)
{
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

enum class Test { Absent, Present, Failed };

// Whether the library already knows the event made from the record's name.
Test TestEvent(const char* format, const char* name, bool upper, const Record& record)
{
    char event[kNameRoom];
    if (!Format(event, sizeof event, format, name, record))
        return Test::Failed;
    if (upper)
        UpperCase(event);
    return XoAudioInterface::DoesEventExist(XoAL0_Hash_String(event)) != 0 ? Test::Present : Test::Absent;
}

// Queues the description on the audio library; a file it refuses to queue
// fails the record, whatever its type.
int32_t StartFile(const char* format, Record& record)
{
    char path[kNameRoom];
    if (!Format(path, sizeof path, format, record.m_pFileName, record))
        return -1;
    if (XoAudioInterface::LoadAudioXML(path, 0, nullptr, nullptr) != 0) {
        DebugTTYPrint(tty::kAudio, "ResourceManager: the audio library refused \"%s\"\n", path);
        record.m_iState = kStepStart;
        return -1;
    }
    record.m_iState = kStepWaitQueue;
    return 0;
}

// Tests the event, then loads the file when the library does not know it.
int32_t TestThenStart(const char* eventFormat, const char* eventName, bool upper, const char* fileFormat,
                      Record& record)
{
    switch (TestEvent(eventFormat, eventName, upper, record)) {
    case Test::Present:
        return 1;
    case Test::Failed:
        return -1;
    case Test::Absent:
        break;
    }
    return StartFile(fileFormat, record);
}

constexpr const char* kCarFile = "cars/%s.xml";
constexpr const char* kReduced = "_RED";

// A car's engine: the reduced set replaces the full one when the setting
// "audio.forcereduce" asks for it, and the record takes the reduced name.
int32_t StartCar(Record& record)
{
    const bool reduced = std::strstr(record.m_pFileName, kReduced) != nullptr;
    const bool force = g_GameSettings.Get(Hash("audio.forcereduce")).get<int>() != 0;
    static constexpr const char* kEvents[2][2] = {
        {"%s_EN_ON_REV1", "%s_RED_ENEX_ON_REV1"}, // name without "_RED"
        {"%s_ENEX_ON_REV1", "%s2_ENEX_ON_REV1"},  // name with "_RED"
    };
    char event[kCarEventRoom];
    if (!Format(event, sizeof event, kEvents[reduced][force], record.m_pFileName, record))
        return -1;
    UpperCase(event);
    if (XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(event)) != nullptr)
        return 1;
    if (force) {
        const char* suffix = reduced ? "2" : kReduced;
        const size_t length = std::strlen(record.m_pFileName) + std::strlen(suffix) + 1;
        char* renamed = static_cast<char*>(mem::malloc(length));
        if (renamed == nullptr)
            return -1;
        std::snprintf(renamed, length, "%s%s", record.m_pFileName, suffix);
        mem::free(record.m_pFileName);
        record.m_pFileName = renamed;
    }
    return TestThenStart("%s_EN_MAX", record.m_pFileName, true, kCarFile, record);
}

// A voice set's test event names the character: the part of the name
// before its first "_VO".
int32_t StartVoices(Record& record)
{
    char prefix[kNameRoom];
    const char* vo = std::strstr(record.m_pFileName, "_VO");
    const size_t length = vo != nullptr ? static_cast<size_t>(vo - record.m_pFileName) : 0;
    if (length >= sizeof prefix) {
        ReportTooLong(record);
        return -1;
    }
    std::memcpy(prefix, record.m_pFileName, length);
    prefix[length] = '\0';
    return TestThenStart("SG_%s_POS", prefix, true, "chvo/%s.xml", record);
}

// An animation sound list in flight: its reader and the buffer its bytes
// come into, held by the record until the list is parsed (or fails).
struct AnimationListLoad {
    XoAL0_File2* reader = nullptr;
    char* buffer = nullptr;
    int32_t length = 0;

    // Gives back what was made so far and fails the record.
    int32_t Fail(Record& record)
    {
        if (buffer != nullptr)
            XoDeallocateTemporaryMemory(buffer);
        if (reader != nullptr) {
            reader->Close();
            delete reader;
        }
        record.m_resource.p_binary = nullptr;
        delete this;
        return -1;
    }
};

enum AnimationStep : uint32_t { kListUnlocked = 0, kListOpen = 1, kListRead = 2, kListParse = 3 };

AnimationListLoad* InFlight(const Record& record) { return static_cast<AnimationListLoad*>(record.m_resource.p_binary); }

// Opens "AAELists/<name>" once the audio queue has drained.
int32_t OpenAnimationList(Record& record)
{
    if (!XoAudioInterface::IsAsyncFinished())
        return 0;
    record.m_iSize = 0;
    char path[kNameRoom];
    if (!Format(path, sizeof path, "AAELists/%s", record.m_pFileName, record))
        return -1;
    auto* load = new AnimationListLoad;
    record.m_resource.p_binary = load;
    load->reader = new (1, XoAllocationPool_A, alignof(XoAL0_File2)) XoAL0_File2();
    if (load->reader == nullptr || load->reader->Open(path, 0, 0, true) != 0) {
        DebugTTYPrint(tty::kAudio, "ResourceManager: the animation sound list \"%s\" cannot be opened\n", path);
        return load->Fail(record);
    }
    record.m_iState = kListRead;
    return 0;
}

// Reads the whole file into temporary memory, rounded up to the reader's
// read length.
int32_t ReadAnimationList(Record& record)
{
    AnimationListLoad* load = InFlight(record);
    if (load->reader->IsAsyncBusy())
        return 0;
    if (load->reader->GetLength(load->length) != 0 || load->length <= 0)
        return load->Fail(record);
    if (load->length > static_cast<int32_t>(AAE_Loader::kMaxFileBytes)) {
        DebugTTYPrint(tty::kAudio, "ResourceManager: the animation sound list \"%s\" is %d bytes: more than %u\n",
                      record.m_pFileName, load->length, AAE_Loader::kMaxFileBytes);
        return load->Fail(record);
    }
    const uint32_t unit = XoAL0_File2::GetReadLengthByteAlignment(true);
    const uint32_t size = (static_cast<uint32_t>(load->length) + unit - 1) / unit * unit;
    load->buffer = static_cast<char*>(XoAllocateTemporaryMemory(size, 32));
    uint32_t read = 0;
    if (load->buffer == nullptr || load->reader->Read_Data(load->buffer, size, read, true) != 0)
        return load->Fail(record);
    XoAudioInterface::UnlockCurrentHeap();
    record.m_iState = kListParse;
    return 0;
}

// Parses the list into a loader, which the record keeps as its data. The
// loader and its records are made in the main heap: the record stays loaded
// from race to race while each race's end clears the audio game heap, and
// every race's racers link to the list again.
int32_t ParseAnimationList(Record& record)
{
    AnimationListLoad* load = InFlight(record);
    if (load->reader->IsAsyncBusy() || !XoAudioInterface::IsAsyncFinished())
        return 0;
    load->reader->Close();
    const XoAL0_MainHeapScope mainHeap;
    auto* loader = new (1, XoAllocationPool_A, alignof(AAE_Loader)) AAE_Loader(XoAudioInterface::m_AudioManager);
    XoAudioInterface::LockCurrentHeap();
    if (loader == nullptr)
        return load->Fail(record);
    // A list that does not parse, or stops early, is refused whole.
    if (loader->ParseData(load->buffer, static_cast<uint32_t>(load->length)) != 0 || loader->StoppedEarly() ||
        loader->IsRefused() != nullptr) {
        DebugTTYPrint(tty::kAudio, "ResourceManager: the animation sound list \"%s\" is refused: %s\n",
                      record.m_pFileName, loader->IsRefused() != nullptr ? loader->IsRefused() : "it does not parse");
        delete loader;
        return load->Fail(record);
    }
    record.m_iSize = static_cast<uint32_t>(load->length);
    XoDeallocateTemporaryMemory(load->buffer);
    delete load->reader;
    delete load;
    record.m_resource.p_binary = loader;
    XoAudioInterface::LockCurrentHeap();
    return 1;
}

} // namespace

int32_t LoadAudioAnimationData(ResourceManager& /*manager*/, Record* record)
{
    switch (record->m_iState) {
    case kListUnlocked:
        XoAudioInterface::UnlockCurrentHeap();
        record->m_iState = kListOpen;
        return 0;
    case kListOpen:
        return OpenAnimationList(*record);
    case kListRead:
        return ReadAnimationList(*record);
    case kListParse:
        return ParseAnimationList(*record);
    default:
        return -1;
    }
}

int32_t LoadAudioData(ResourceManager& manager, Record* record)
{
    if (manager.GetBlockingDepth() > 0)
        XoAudioInterface::Update(0);
    if (record->m_eType == Res_AudioAnimationXMLFile)
        return LoadAudioAnimationData(manager, record);
    if (record->m_iState == kStepWaitQueue)
        return XoAudioInterface::IsAsyncFinished() ? 1 : 0;
    switch (record->m_eType) {
    case Res_AudioCarXMLFile:
        return StartCar(*record);
    case Res_AudioCarCommonXMLFile:
        return TestThenStart("%s_EN_MAX", record->m_pFileName, true, kCarFile, *record);
    case Res_AudioTrackXMLFile:
        // Event names are upper case and their hash keeps case: the track's
        // test event is upper-cased like the others, or it is never found
        // and the description loads again on every request.
        return TestThenStart("%s_Amb", record->m_pFileName, true, "tracks/%s.xml", *record);
    case Res_AudioCarVOXMLFile:
        return StartVoices(*record);
    case Res_AudioAdditionalXMLFile:
        return StartFile("sfx/%s.xml", *record);
    default:
        return -1;
    }
}

void UnloadAudioXmlResource(ResourceManager& /*manager*/, Record* record)
{
    if (record->m_eType != Res_AudioAnimationXMLFile)
        return;
    delete static_cast<AAE_Loader*>(record->m_resource.p_binary);
    record->m_resource.p_binary = nullptr;
    record->m_iSize = 0;
}

void RegisterAudioResourceRoutines(bool registered)
{
    for (const eResType type : {Res_AudioCarXMLFile, Res_AudioCarCommonXMLFile, Res_AudioTrackXMLFile,
                                Res_AudioCarVOXMLFile, Res_AudioAdditionalXMLFile, Res_AudioAnimationXMLFile})
        ResourceManager::RegisterAudioRoutines(type, registered ? LoadAudioData : nullptr,
                                               registered ? UnloadAudioXmlResource : nullptr);
}
