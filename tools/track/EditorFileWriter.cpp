/*
 * Builds the big-endian bytes of an editor file from a text description or from a filled
 * EditorFileSource. BuildEditorFile parses the text, gathers cameras, locators and boxes into such
 * a source and hands it to WriteEditorFile, which writes a 16-byte header and then the records,
 * grouped by kind. The version number decides which fields a record has and which trigger layout
 * is used, so it is passed down to the record writers. Errors come back as false with a message in
 * the caller's string.
 */
#include "EditorFileWriter.h"

#include <algorithm>
#include <bit>

#include "TrackLogic.h"
#include "TrackSource.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"

namespace {

constexpr uint32_t kCheckpointEvent = 4;
constexpr uint16_t kScoreZoneEvent = 8;
constexpr const char* kScoreZoneKey = "ScoreZone"; // a box's score zone: its score

// Appends at the end, so the order of the calls is the layout of the file.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    StoreBE32(&out[at], value);
}

void PutFloat(std::vector<uint8_t>& out, float value) { Put32(out, std::bit_cast<uint32_t>(value)); }

void PutVector(std::vector<uint8_t>& out, const std::array<float, 3>& v, float w = 0.0f)
{
    for (float f : v)
        PutFloat(out, f);
    PutFloat(out, w);
}

// Version 100 has no near and far planes and ends in 4 zero bytes, for 32 in all; other versions
// end in 12, for 48.
void WriteCamera(const EditorCameraSource& c, uint16_t version, std::vector<uint8_t>& out)
{
    Put32(out, c.nameHash);
    for (float f : c.offset)
        PutFloat(out, f);
    PutFloat(out, c.fov);
    if (version != 100) {
        PutFloat(out, c.nearPlane);
        PutFloat(out, c.farPlane);
    }
    PutFloat(out, c.radius);
    Put32(out, c.flags);
    out.resize(out.size() + (version == 100 ? 4 : 12), 0);
}

void WriteLocator(const LogicLocatorSource& l, uint16_t version, std::vector<uint8_t>& out)
{
    for (uint32_t word : {l.group, l.name, l.meshForest, l.meshTree, l.setup, l.animatedInstance, l.subData, l.flags})
        Put32(out, word);
    // Version 202 goes straight from the flags to the position; every other version has these four
    // words between them.
    if (version != 202) {
        Put32(out, l.health);
        PutFloat(out, l.sequenceStart);
        PutFloat(out, l.sequenceInterSpawn);
        PutFloat(out, l.playbackSpeed);
    }
    PutVector(out, l.position, 1.0f);
    for (float f : l.rotation)
        PutFloat(out, f);
}

// A version 102/103 record: 0 name hash, 4 unread, 12 flags (0x4 box), 16
// position, 32 normal, 48 vertices or corners, 112 unread, 124 score.
bool WriteOldTrigger(const TriggerSource& t, std::vector<uint8_t>& out, std::string* error)
{
    // The low three bits of the flags hold the shape: 1 is a plane, with four vertices and then
    // its normal, 2 a box, with four vectors.
    const uint32_t kind = t.flags & 7u;
    const bool box = kind == 2;
    if ((kind != 1 && !box) || t.vectors.size() != (box ? 4u : 5u) || t.events.size() != 1 ||
        t.events[0].type != kCheckpointEvent || t.events[0].fields.size() != 2) {
        *error = "a version 102 or 103 trigger is a plane or a box with one checkpoint";
        return false;
    }
    Put32(out, t.nameHash);
    out.resize(out.size() + 8, 0);
    Put32(out, box ? 0x4u : 0u);
    PutVector(out, t.position);
    PutVector(out, box ? std::array<float, 3>{} : t.vectors[4]);
    // A box stores only its vectors 2 and 3, the two corners, and leaves the other two slots zero;
    // a plane stores its four vertices.
    for (size_t v = 0; v < 4; ++v)
        PutVector(out, box ? (v < 2 ? t.vectors[2 + v] : std::array<float, 3>{}) : t.vectors[v]);
    out.resize(out.size() + 12, 0);
    // Only the second field of the checkpoint has a place here. The record ends at 124 + 4 = 128
    // bytes.
    Put32(out, t.events[0].fields[1]);
    return true;
}

// 0xFFFFFFFF means that no count was stated and the real one is used. A stated count goes into the
// header as it is, even when it differs from the number of records written.
uint32_t Stated(uint32_t stated, size_t count) { return stated != 0xFFFFFFFFu ? stated : static_cast<uint32_t>(count); }

} // namespace

bool WriteEditorFile(const EditorFileSource& s, std::vector<uint8_t>* out, std::string* error)
{
    const uint32_t cameras = Stated(s.statedCameras, s.cameras.size());
    const uint32_t locators = Stated(s.statedLocators, s.locators.size());
    const uint32_t triggers = Stated(s.statedTriggers, s.triggers.size());
    // The header has 16 bits for each count, so a larger one would be cut off by the casts below.
    if (cameras > 0xFFFF || locators > 0xFFFF || triggers > 0xFFFF) {
        *error = "an editor file counts at most 65535 records of a kind";
        return false;
    }
    const bool noTriggers = s.version == 100 || s.version == 101;
    if (noTriggers && !s.triggers.empty()) {
        *error = "versions 100 and 101 hold no triggers";
        return false;
    }
    std::vector<uint8_t>& o = *out;
    // Drops whatever the caller's buffer held. Header bytes 10 to 15 stay zero. From here on a
    // failure leaves a partial file in the buffer, while the checks above leave it untouched.
    o.assign(16, 0);
    StoreBE16(&o[0], s.version);
    StoreBE16(&o[2], static_cast<uint16_t>(cameras));
    StoreBE16(&o[4], static_cast<uint16_t>(locators));
    StoreBE16(&o[6], s.nextLocatorSuffix);
    // Versions 100 and 101 get a zero here even when a trigger count was stated.
    StoreBE16(&o[8], static_cast<uint16_t>(noTriggers ? 0 : triggers));
    for (const EditorCameraSource& c : s.cameras)
        WriteCamera(c, s.version, o);
    for (const LogicLocatorSource& l : s.locators)
        WriteLocator(l, s.version, o);
    for (const TriggerSource& t : s.triggers) {
        const bool written = s.version == 102 || s.version == 103 ? WriteOldTrigger(t, o, error)
                                                                  : WriteTriggerRecords(t, s.version != 201, &o, error);
        if (!written)
            return false;
    }
    return true;
}

namespace {

// The near and far planes are read whatever the version, but WriteCamera leaves them out for
// version 100.
bool Camera(const TrackDirective& d, EditorFileSource& s, std::string* error)
{
    EditorCameraSource c;
    std::string name;
    if (!d.ArgText(0, &name, error) || !d.Floats("offset", c.offset.data(), 3, error) ||
        !d.Float("fov", &c.fov, error) || !d.Float("near", &c.nearPlane, error) ||
        !d.Float("far", &c.farPlane, error) || !d.Float("radius", &c.radius, error) ||
        !d.UInt("flags", &c.flags, error))
        return false;
    c.nameHash = Hash(name.c_str());
    s.cameras.push_back(c);
    return true;
}

bool Locator(const TrackDirective& d, EditorFileSource& s, std::string* error)
{
    LogicLocatorSource l;
    if (!ReadLocator(d, &l, error))
        return false;
    s.locators.push_back(l);
    return true;
}

bool Box(const TrackDirective& d, EditorFileSource& s, std::string* error)
{
    TriggerSource t;
    std::string name;
    std::array<float, 3> lo{}, hi{};
    std::vector<std::pair<uint32_t, uint32_t>> attributes;
    if (!d.ArgText(0, &name, error) || !d.Floats("min", lo.data(), 3, error) || !d.Floats("max", hi.data(), 3, error) ||
        !d.UInt("flags", &t.flags, error) || !ReadTriggerAttributes(d, &attributes, error))
        return false;
    // Both corners start at zero, so a box that gives neither fails here. Written as a negation,
    // the test also turns away values that are not numbers.
    if (!(lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2]))
        return d.Fail("a box needs min=X,Y,Z below max=X,Y,Z", error);
    // The shape bits are forced to box and the rest of the flags kept: 0x19 becomes 0x1A.
    t.flags = (t.flags & ~7u) | 2u;
    t.nameHash = Hash(name.c_str());
    for (int i = 0; i < 3; ++i)
        t.position[i] = (lo[i] + hi[i]) * 0.5f;
    // The corners are given twice because a box trigger has four vectors, of which WriteOldTrigger
    // reads the second pair.
    t.vectors = {lo, hi, lo, hi};
    for (const auto& [hash, value] : attributes) {
        TriggerEventSource event;
        if (EventOfAttribute(hash, value, &event))
            t.events.push_back(event);
    }
    // A score zone is no attribute of the logic data: only editor files
    // carry one.
    const std::vector<std::string> keys = d.KeyNames();
    // Looks for the key itself, so that ScoreZone=0 still makes an event and a box without the key
    // gets none. Versions 102 and 103 refuse a box with this event, as they take a single
    // checkpoint and nothing else.
    if (std::find(keys.begin(), keys.end(), kScoreZoneKey) != keys.end()) {
        int32_t score = 0;
        if (!d.Int(kScoreZoneKey, &score, error))
            return false;
        // A negative score keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
        t.events.push_back({kScoreZoneEvent, {static_cast<uint32_t>(score)}, 0});
    }
    s.triggers.push_back(t);
    return true;
}

} // namespace

bool BuildEditorFile(const std::string& description, std::vector<uint8_t>* out, std::string* error)
{
    TrackSource source;
    if (!source.Parse(description, error))
        return false;
    EditorFileSource s;
    const TrackDirective* version = nullptr;
    // Starts from the source's default, which stands when the description has no version
    // directive.
    uint32_t number = s.version;
    if (!source.TakeOne("version", &version, error) || (version != nullptr && !version->ArgUInt(0, &number, error)))
        return false;
    // The default fits in 16 bits, so a larger number can only have come from a directive, and the
    // pointer is not null here.
    if (number > 0xFFFF)
        return version->Fail("a version is 16 bits", error);
    s.version = static_cast<uint16_t>(number);
    for (const TrackDirective* d : source.Take("camera"))
        if (!Camera(*d, s, error))
            return false;
    for (const TrackDirective* d : source.Take("locator"))
        if (!Locator(*d, s, error))
            return false;
    for (const TrackDirective* d : source.Take("box"))
        if (!Box(*d, s, error))
            return false;
    // The check for unread input has to follow all the reading above. When it fails,
    // WriteEditorFile is not called and the output stays as it was.
    return source.CheckAllRead(error) && WriteEditorFile(s, out, error);
}
