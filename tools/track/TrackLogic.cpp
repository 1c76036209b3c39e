/*
 * Converts trigger and locator directives into the logic data chunk, and prints such a payload
 * back as text. For writing, each trigger gets its rectangle either from a road point or from
 * level bounds, then its attributes, and joins the locators in one LogicDataSource that is
 * serialised at the end. The printing side works on the raw bytes, checking each table's bounds
 * before reading it. Both sides look attributes up in the same key table, by name when writing and
 * by hash when printing, so their handling of value types must stay in step.
 */
#include "TrackLogic.h"

#include <algorithm>
#include <array>
#include <bit>

#include "TrackFile.h"
#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/NameOrHash.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/LogicDataImage.h"
#include "track/triggers/TriggerAttributeKeys.h"

namespace {

constexpr float kGateHeight = 6.0f;     // metres over the road
constexpr float kGateMargin = 4.0f;     // metres beyond each edge: the verge
constexpr float kGateBelowRoad = 1.0f;  // the gate reaches under the road

std::array<float, 3> Array(Vec3 v) { return {v.x, v.y, v.z}; }

// A gate across the road at point `at`, facing along the track: from the
// right verge's outer edge to the left one's (so that each edge, taken
// backwards, crossed with the normal points inward), from under the road to
// `height` over it.
bool Gate(const TrackDirective& d, const CentreLine& road, LogicTriggerSource* t, std::string* error)
{
    uint32_t at = 0;
    float ahead = 0.0f, height = kGateHeight, margin = kGateMargin;
    if (!d.UInt("at", &at, error) || !d.Float("ahead", &ahead, error) || !d.Float("height", &height, error) ||
        !d.Float("margin", &margin, error))
        return false;
    // Points count from 0; the check has to come before the indexing below.
    if (at >= road.Points().size())
        return d.Fail("at= names no point", error);
    if (!(height > 0.0f) || !(margin >= 0.0f))
        return d.Fail("height= must be positive and margin= not negative", error);
    const CentrePoint& p = road.Points()[at];
    const Vec3 forward = Unit(p.tangent);
    // A straight move along the tangent at this point, not along the curve, so a large ahead= on a
    // bend carries the gate off the road. Negative values move it back.
    const Vec3 shift = forward * ahead;
    const Vec3 up = Unit(p.up);
    const Vec3 bottomRight = p.right - p.side * margin - up * kGateBelowRoad + shift;
    const Vec3 bottomLeft = p.left + p.side * margin - up * kGateBelowRoad + shift;
    // Measured from the sunken bottom edge: with the defaults it is 6 + 1 = 7 metres, which puts
    // the top 6 metres over the road.
    const Vec3 rise = up * (height + kGateBelowRoad);
    // The position is the shifted road point, not the middle of the rectangle.
    t->position = Array(p.pos + shift);
    t->normal = Array(forward);
    t->vertices = {Array(bottomRight), Array(bottomLeft), Array(bottomLeft + rise), Array(bottomRight + rise)};
    return true;
}

// A level rectangle at height `flat` over min..max (x and z), facing up.
bool Flat(const TrackDirective& d, float y, LogicTriggerSource* t, std::string* error)
{
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    if (!d.Floats("min", lo, 2, error) || !d.Floats("max", hi, 2, error))
        return false;
    // The second number of each pair is z. With min= and max= both left out the bounds are equal,
    // so that fails here as well.
    if (!(lo[0] < hi[0]) || !(lo[1] < hi[1]))
        return d.Fail("flat= needs min=X,Z below max=X,Z", error);
    t->position = {(lo[0] + hi[0]) * 0.5f, y, (lo[1] + hi[1]) * 0.5f};
    t->normal = {0.0f, 1.0f, 0.0f};
    // Same winding rule as the gate: the first edge runs toward +z along the min x side, and
    // (0,0,-1) crossed with the normal (0,1,0) gives (1,0,0), into the rectangle.
    t->vertices = {{{lo[0], y, lo[1]}, {lo[0], y, hi[1]}, {hi[0], y, hi[1]}, {hi[0], y, lo[1]}}};
    return true;
}

} // namespace

bool ReadTriggerAttributes(const TrackDirective& d, std::vector<std::pair<uint32_t, uint32_t>>* attributes,
                           std::string* error)
{
    for (const std::string& name : d.KeyNames()) {
        const TriggerAttributeKey* key = FindTriggerAttributeKeyByName(name.c_str());
        if (key == nullptr)
            continue;
        uint32_t value = 0;
        int32_t integer = 0;
        float scale = 0.0f;
        std::string text;
        // Every value is stored as 32 bits and the key's type decides how they are made: an
        // integer -1 becomes 0xffffffff, a float 1.0 becomes 0x3f800000. AttributeLine undoes
        // this, so a new type needs a case in both.
        switch (key->m_value) {
        case TriggerAttributeValue::kUnused:
        case TriggerAttributeValue::kFlag:
            if (!d.UInt(key->m_name, &value, error))
                return false;
            break;
        case TriggerAttributeValue::kInteger:
            if (!d.Int(key->m_name, &integer, error))
                return false;
            value = static_cast<uint32_t>(integer);
            break;
        case TriggerAttributeValue::kNameHash:
            if (!d.Text(key->m_name, &text, error))
                return false;
            value = Hash(text.c_str());
            break;
        case TriggerAttributeValue::kFloat:
            if (!d.Float(key->m_name, &scale, error))
                return false;
            value = std::bit_cast<uint32_t>(scale);
            break;
        }
        attributes->emplace_back(key->m_hash, value);
    }
    return true;
}

namespace {

// Reads one optional name. `ok` is carried from call to call: after a failure the later reads are
// skipped, so the first error message stands. The hash returned then is only that of "None", and
// the caller must test `ok` before using it.
uint32_t NameHash(const TrackDirective& d, const char* key, std::string* error, bool* ok)
{
    std::string name = "None";
    *ok = *ok && d.Text(key, &name, error);
    return NameOrHash(name.c_str());
}

} // namespace

bool ReadLocator(const TrackDirective& d, LogicLocatorSource* l, std::string* error)
{
    std::string name;
    bool ok = d.ArgText(0, &name, error);
    l->name = Hash(name.c_str());
    l->group = NameHash(d, "group", error, &ok);
    l->meshForest = NameHash(d, "forest", error, &ok);
    l->meshTree = NameHash(d, "tree", error, &ok);
    l->setup = NameHash(d, "setup", error, &ok);
    l->animatedInstance = NameHash(d, "animated", error, &ok);
    l->subData = NameHash(d, "subdata", error, &ok);
    return ok && d.UInt("flags", &l->flags, error) && d.UInt("health", &l->health, error) &&
           d.Float("speed", &l->playbackSpeed, error) && d.Floats("at", l->position.data(), 3, error) &&
           d.Floats("rotation", l->rotation.data(), 4, error);
}

namespace {

// Formats three big-endian floats; the caller must have made sure that 12 bytes are there.
std::string Vector(const uint8_t* p)
{
    return FormatLine("(%.2f, %.2f, %.2f)", static_cast<double>(LoadBEFloat(p)), static_cast<double>(LoadBEFloat(p + 4)),
                  static_cast<double>(LoadBEFloat(p + 8)));
}

// The key's type picks the format, since the stored bits do not tell it. A name cannot be
// recovered from its hash and is printed in hex.
std::string AttributeLine(uint32_t hash, uint32_t value)
{
    const TriggerAttributeKey* key = FindTriggerAttributeKey(hash);
    if (key == nullptr)
        return FormatLine("    attribute 0x%08x = 0x%08x (makes no event)\n", hash, value);
    switch (key->m_value) {
    case TriggerAttributeValue::kInteger:
        return FormatLine("    %s = %d\n", key->m_name, static_cast<int32_t>(value));
    case TriggerAttributeValue::kNameHash:
        return FormatLine("    %s = 0x%08x\n", key->m_name, value);
    case TriggerAttributeValue::kFloat:
        return FormatLine("    %s = %g\n", key->m_name, static_cast<double>(std::bit_cast<float>(value)));
    case TriggerAttributeValue::kUnused:
    case TriggerAttributeValue::kFlag:
        break;
    }
    return FormatLine("    %s = %u\n", key->m_name, value);
}

// The table at the offset stored at `field` holds `count` records of
// `record` bytes.
bool TableFits(const uint8_t* p, uint32_t size, uint32_t field, uint64_t count, uint32_t record, uint32_t* offset)
{
    *offset = LoadBE32(p + field);
    // Dividing the room left, rather than multiplying the count, cannot overflow: 1000 bytes with
    // a table at 28 hold 972 / 112 = 8 triggers. An empty table passes whatever its offset.
    return count == 0 || (*offset <= size && count <= (size - *offset) / record);
}

} // namespace

bool WriteTrackLogic(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    const TrackDirective* named = nullptr;
    if (!source.TakeOne("logicdata", &named, error))
        return false;
    const std::vector<const TrackDirective*> triggers = source.Take("trigger");
    const std::vector<const TrackDirective*> locators = source.Take("locator");
    // A "logicdata" directive alone is enough for a chunk, with both tables empty.
    if (named == nullptr && triggers.empty() && locators.empty())
        return true;
    LogicDataSource logic{"track.LogicData"};
    if (named != nullptr && !named->ArgText(0, &logic.name, error))
        return false;
    for (const TrackDirective* d : triggers) {
        LogicTriggerSource t;
        float flat = 0.0f;
        if (!d->ArgText(0, &t.name, error) || !d->UInt("flags", &t.flags, error))
            return false;
        // The presence of a key decides the kind, not its value, because flat=0 and at=0 are both
        // meaningful.
        const std::vector<std::string> keys = d->KeyNames();
        const bool isFlat = std::find(keys.begin(), keys.end(), "flat") != keys.end();
        const bool isGate = std::find(keys.begin(), keys.end(), "at") != keys.end();
        // Equal means that both keys were given, or neither.
        if (isFlat == isGate)
            return d->Fail("a trigger is either across the road (at=) or flat (flat=)", error);
        if (isFlat ? !d->Float("flat", &flat, error) || !Flat(*d, flat, &t, error) : !Gate(*d, road, &t, error))
            return false;
        if (!ReadTriggerAttributes(*d, &t.attributes, error))
            return false;
        logic.triggers.push_back(std::move(t));
    }
    for (const TrackDirective* d : locators) {
        LogicLocatorSource l;
        if (!ReadLocator(*d, &l, error))
            return false;
        logic.locators.push_back(l);
    }
    out->file.AddChunk(ChunkId("LOGC"), LogicPayload(logic));
    return true;
}

// Lines are appended as the payload is walked, so after a failure partway `out` keeps those
// already written.
bool DescribeLogic(const uint8_t* p, uint32_t size, std::string* out, std::string* error)
{
    constexpr uint32_t kHeader = 28, kTrigger = 112, kAttribute = 8, kLocator = 80;
    if (size < kHeader) {
        *error = "logic data shorter than its header";
        return false;
    }
    const uint32_t numTriggers = LoadBE32(p + 8), numLocators = LoadBE32(p + 12);
    uint32_t triggers = 0, attributes = 0, locators = 0;
    // Both tables are checked whole before the loops, which then read their records without
    // further tests.
    if (!TableFits(p, size, 16, numTriggers, kTrigger, &triggers) ||
        !TableFits(p, size, 24, numLocators, kLocator, &locators)) {
        *error = "logic data whose tables do not fit";
        return false;
    }
    // The header holds no attribute count, so this table can only be checked trigger by trigger,
    // against the range each one claims.
    attributes = LoadBE32(p + 20);
    *out += FormatLine("logic data 0x%08x version %u: %u triggers, %u locators\n", LoadBE32(p), LoadBE32(p + 4),
                   numTriggers, numLocators);
    for (uint32_t i = 0; i < numTriggers; ++i) {
        const uint8_t* t = p + triggers + i * kTrigger;
        const auto count = static_cast<int32_t>(LoadBE32(t + 4));
        const auto start = static_cast<int32_t>(LoadBE32(t + 8));
        *out += FormatLine("  trigger 0x%08x flags 0x%x: %d attributes; at %s, normal %s\n", LoadBE32(t), LoadBE32(t + 12),
                       count, Vector(t + 16).c_str(), Vector(t + 32).c_str());
        if (count <= 0)
            continue;
        // The end of the range is what must fit: start 5 with 3 attributes needs 8 records, 64
        // bytes from the table's offset. The sum is taken in 64 bits, and a negative start is
        // refused before it is widened.
        if (attributes == 0 || start < 0 ||
            !TableFits(p, size, 20, static_cast<uint64_t>(start) + static_cast<uint64_t>(count), kAttribute,
                       &attributes)) {
            *error = "a trigger's attributes lie outside the logic data";
            return false;
        }
        for (int32_t a = 0; a < count; ++a) {
            const uint8_t* at = p + attributes + (static_cast<uint32_t>(start) + static_cast<uint32_t>(a)) * kAttribute;
            *out += AttributeLine(LoadBE32(at), LoadBE32(at + 4));
        }
    }
    for (uint32_t i = 0; i < numLocators; ++i) {
        const uint8_t* l = p + locators + i * kLocator;
        *out += FormatLine("  locator 0x%08x group 0x%08x setup 0x%08x flags 0x%x at %s\n", LoadBE32(l + 4), LoadBE32(l),
                       LoadBE32(l + 16), LoadBE32(l + 28), Vector(l + 48).c_str());
    }
    return true;
}
