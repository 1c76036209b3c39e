/*
 * Writes triggers and their events as big-endian records in one of two layouts, compact or image,
 * and builds events from attributes. WriteTriggerRecords checks the shape, writes its record and
 * has WriteEvent append each event straight after it. Both layouts draw on the same tables of
 * shapes and event fields. After a failure the output may already hold part of a record, so the
 * caller can't use what was added. EventOfAttribute fills an event in the form WriteEvent expects.
 */
#include "TriggerRecordWriter.h"

#include <bit>

#include "track/triggers/TriggerAttributeKeys.h"


namespace {

// Each event code's compact record length and own fields ('f' a flag, 'w'
// a word), written from the file format, apart from the game's classes.
struct EventLayout {
    uint16_t size;
    const char* fields;
};
// The event code is the index, so rows must stay in code order. There are 20, which makes 19 the
// highest known code.
constexpr EventLayout kEventLayouts[] = {
    {0, ""},                                                        // 0: none
    {16, "f"},  {12, ""},  {16, ""},  {16, "ww"}, {16, "w"}, {16, "w"}, // 1 to 6
    {32, "wwww"}, {16, "w"}, {16, "f"}, {16, "f"}, {16, "f"}, {16, "f"}, // 7 to 12
    {16, "f"},  {16, "w"}, {16, "w"}, {16, "w"}, {16, "w"}, {16, "f"}, {16, "f"}, // 13 to 19
};
constexpr uint16_t kNumCodes = sizeof kEventLayouts / sizeof kEventLayouts[0];

// Vectors, compact and image record lengths per shape kind.
struct ShapeLayout {
    uint32_t vectors;
    bool radius;
    uint32_t compact;
    uint32_t image;
};
// Indexed by shape kind; row 0 only keeps the numbering. A compact record is 32 bytes plus 16 per
// vector, so 5 vectors take 112. An image record is 40 plus 16 per vector, and the kinds with a
// radius add its word and four zero bytes: 40 + 16 + 4 + 4 = 64.
constexpr ShapeLayout kShapes[] = {{0, false, 0, 0}, {5, false, 112, 120}, {4, false, 96, 104},
                                   {1, true, 48, 64}, {0, true, 32, 48}};

// Overwrites four bytes, highest first, and doesn't grow the vector, so callers resize it
// beforehand.
void Put(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Fills 12 bytes; where vectors lie 16 apart, the fourth word keeps the zero from the resize.
void PutVector(std::vector<uint8_t>& out, size_t at, const std::array<float, 3>& v)
{
    for (int i = 0; i < 3; ++i)
        Put(out, at + 4 * i, std::bit_cast<uint32_t>(v[i]));
}

bool WriteEvent(const TriggerEventSource& e, bool compact, std::vector<uint8_t>& out, std::string* error)
{
    const bool known = e.type != 0 && e.type < kNumCodes;
    const std::string fields = known ? kEventLayouts[e.type].fields : "";
    if (known && fields.size() != e.fields.size()) {
        *error = "event " + std::to_string(e.type) + " has " + std::to_string(fields.size()) + " fields";
        return false;
    }
    const size_t at = out.size();
    if (compact) {
        // An unknown code has no layout here and so no compact size. The image form can still hold
        // it, as a header without fields.
        if (!known) {
            *error = "a compact record cannot hold an event of code " + std::to_string(e.type);
            return false;
        }
        out.resize(at + kEventLayouts[e.type].size, 0);
        out[at] = static_cast<uint8_t>(e.type >> 8);
        out[at + 1] = static_cast<uint8_t>(e.type);
        for (size_t i = 0; i < fields.size(); ++i) {
            // Compact fields each take a four-byte slot, with a flag in the slot's first byte.
            if (fields[i] == 'f')
                out[at + 4 + 4 * i] = e.fields[i] != 0 ? 1 : 0;
            else
                Put(out, at + 4 + 4 * i, e.fields[i]);
        }
        return true;
    }
    size_t own = 0;
    for (char f : fields)
        own += f == 'f' ? 1 : 4;
    // Image fields are packed, one byte per flag and four per word, and the length is rounded up
    // to a multiple of 4. One flag gives 13, stored as 16; two words give 20. A length set in the
    // event is used as it is.
    const uint16_t length = e.imageLength != 0 ? e.imageLength : static_cast<uint16_t>((12 + own + 3) / 4 * 4);
    // The 12 header bytes are made room for even if the stored length is smaller.
    out.resize(at + (length > 12 ? length : 12), 0);
    Put(out, at, 0xCDCDCDCDu); // the object's first word, which readers ignore
    out[at + 4] = static_cast<uint8_t>(e.type >> 8);
    out[at + 5] = static_cast<uint8_t>(e.type);
    out[at + 6] = static_cast<uint8_t>(length >> 8);
    out[at + 7] = static_cast<uint8_t>(length);
    Put(out, at + 8, 0xDEADBEEFu); // the stored link, ignored
    size_t field = at + 12;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == 'f') {
            out[field++] = e.fields[i] != 0 ? 1 : 0;
        } else {
            Put(out, field, e.fields[i]);
            field += 4;
        }
    }
    return true;
}

} // namespace

bool WriteTriggerRecords(const TriggerSource& t, bool compact, std::vector<uint8_t>* out, std::string* error)
{
    // The low three bits of the flags hold the kind, so flags of 0x1A mean kind 2.
    const uint32_t kind = t.flags & 7u;
    if (kind == 0 || kind > 4) {
        *error = "no shape of kind " + std::to_string(kind);
        return false;
    }
    const ShapeLayout& shape = kShapes[kind];
    if (t.vectors.size() != shape.vectors) {
        *error = "the shape needs " + std::to_string(shape.vectors) + " vectors";
        return false;
    }
    const size_t at = out->size();
    out->resize(at + (compact ? shape.compact : shape.image), 0);
    std::vector<uint8_t>& o = *out;
    const uint32_t numEvents = static_cast<uint32_t>(t.events.size());
    const uint32_t radius = shape.radius ? std::bit_cast<uint32_t>(t.radius) : 0u;
    if (compact) {
        Put(o, at, t.flags);
        Put(o, at + 4, numEvents);
        Put(o, at + 8, t.nameHash);
        Put(o, at + 12, radius);
        PutVector(o, at + 16, t.position);
        for (size_t i = 0; i < t.vectors.size(); ++i)
            PutVector(o, at + 32 + 16 * i, t.vectors[i]);
    } else {
        Put(o, at, 0xCDCDCDCDu);
        Put(o, at + 4, numEvents);
        Put(o, at + 8, t.flags);
        Put(o, at + 12, t.nameHash);
        Put(o, at + 16, 0xDEADBEEFu);
        o[at + 20] = t.forwards ? 1 : 0;
        o[at + 21] = t.dontDeleteEvents ? 1 : 0;
        PutVector(o, at + 24, t.position);
        for (size_t i = 0; i < t.vectors.size(); ++i)
            PutVector(o, at + 40 + 16 * i, t.vectors[i]);
        // The radius follows the last vector: at byte 56 for kind 3, which has one, and at 40 for
        // kind 4, which has none.
        if (shape.radius)
            Put(o, at + 40 + 16 * t.vectors.size(), radius);
    }
    for (const TriggerEventSource& e : t.events)
        if (!WriteEvent(e, compact, o, error))
            return false;
    return true;
}

bool EventOfAttribute(uint32_t nameHash, uint32_t value, TriggerEventSource* event)
{
    const TriggerAttributeKey* key = FindTriggerAttributeKey(nameHash);
    if (key == nullptr)
        return false;
    event->type = key->m_eventType;
    // Sized from the layout table so that WriteEvent's field count check holds; fields the
    // attribute doesn't set stay 0.
    event->fields.assign(std::string(kEventLayouts[key->m_eventType].fields).size(), 0u);
    if (key->m_value != TriggerAttributeValue::kUnused)
        event->fields[key->m_field] = key->m_value == TriggerAttributeValue::kFlag ? (value != 0 ? 1u : 0u) : value;
    // Zero makes WriteEvent work out the length itself.
    event->imageLength = 0;
    return true;
}
