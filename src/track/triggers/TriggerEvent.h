#pragma once

#include <cstdint>

// The two layouts of trigger and event records in the track editor file,
// chosen by the file's format version: the older tools' images of the
// objects in version 201, the compact records in the latest layout (202 and
// every version the reader does not list).
enum class TriggerRecordLayout : uint8_t { kCompact, kImage };

inline constexpr TriggerRecordLayout TriggerRecordLayoutForVersion(uint32_t editorFileVersion)
{
    return editorFileVersion == 201 ? TriggerRecordLayout::kImage : TriggerRecordLayout::kCompact;
}

// One own field of an event class, as its records store it: a flag (one
// byte) or a 32-bit word (an unsigned or signed integer, a name hash or a
// float, written by its bits).
struct TriggerEventField {
    enum Kind : uint8_t { kFlag, kWord };
    Kind m_kind;
    void* m_pValue; // bool for kFlag; a 4-byte field for kWord
};

// An event class's own fields in stored order: at most four.
struct TriggerEventFields {
    static constexpr uint32_t kMax = 4;
    TriggerEventField m_aFields[kMax];
    uint32_t m_uCount;
};

// What happens when a trigger is passed: a small typed record handed to the
// mover's callback, whose meaning lies with the callback. A trigger owns its
// events in a list (m_pNext).
//
// Compact record (m_ClassSize bytes, big-endian): offset 0 the type (16
// bits), 2 a pad (16 bits), then each own field in a 4-byte slot from offset
// 4: a flag as one byte at the slot's start, a word as the whole slot; the
// rest of the record is padding. Image record: offset 0 a word that is
// ignored, 4 the type (16 bits), 6 the record's length in bytes (16 bits),
// 8 the event link (ignored), then from 12 the own fields packed, flags one
// byte and words four.
class TriggerEvent {
public:
    // Where an image record keeps its type and length, and where its own
    // fields start; every image record is at least this long.
    static constexpr uint32_t kImageTypeOffset = 4;
    static constexpr uint32_t kImageLengthOffset = 6;
    static constexpr uint32_t kImageHeaderSize = 12;

    virtual ~TriggerEvent() = default;

    // Writes the compact record at `p` (padding zeroed); returns p + m_ClassSize.
    virtual char* Export(char* p);
    // Turns a compact record that Export wrote at `p` into the opposite
    // byte order, in place: the type and every 4-byte slot that holds a
    // field are reversed. Returns p + m_ClassSize.
    virtual char* ExportSwapped(char* p);
    // Reads the record at `p` in `layout`, never past `end`; returns the
    // position behind it, or null (the event left as it was) when the record
    // does not fit before `end` or its stated length cannot hold its fields.
    virtual const char* Import(const char* p, const char* end, TriggerRecordLayout layout);

    // The class's own fields in stored order; none by default.
    virtual TriggerEventFields GetFields() { return {{}, 0}; }
    // Sets own field `field` from a 32-bit value, as a logic-data attribute
    // fills its event: a flag becomes value != 0, a word takes the value's
    // bits. An index past the fields does nothing.
    void SetField(uint32_t field, uint32_t value);

    uint16_t m_Type;      // the event's code, 1 to 19
    uint16_t m_ClassSize; // its compact record's length, not the object's size
    TriggerEvent* m_pNext = nullptr;

protected:
    TriggerEvent(uint16_t type, uint16_t classSize) : m_Type(type), m_ClassSize(classSize) {}

    template <typename... Fields>
    static TriggerEventFields MakeFields(Fields... fields)
    {
        static_assert(sizeof...(Fields) <= TriggerEventFields::kMax);
        return {{fields...}, sizeof...(Fields)};
    }
    static TriggerEventField Flag(bool& flag) { return {TriggerEventField::kFlag, &flag}; }
    template <typename T>
    static TriggerEventField Word(T& word)
    {
        static_assert(sizeof(T) == 4);
        return {TriggerEventField::kWord, &word};
    }
};

// The classes by code. Each constructor sets the code and the compact
// record's length; the values after construction are those given.
template <uint16_t kCode, uint16_t kRecordSize>
class TriggerEventOf : public TriggerEvent {
public:
    static constexpr uint16_t kType = kCode;
    static constexpr uint16_t kClassSize = kRecordSize;

protected:
    TriggerEventOf() : TriggerEvent(kCode, kRecordSize) {}
};

class TriggerEventRespawn final : public TriggerEventOf<1, 16> {
public:
    bool m_bRespot = false;

private:
    TriggerEventFields GetFields() override { return MakeFields(Flag(m_bRespot)); }
};

class TriggerEventTrackStart final : public TriggerEventOf<2, 12> {};

class TriggerEventTrackStop final : public TriggerEventOf<3, 16> {};

class TriggerEventCheckpoint final : public TriggerEventOf<4, 16> {
public:
    uint32_t m_Time = 0;
    int32_t m_Score = 0;

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_Time), Word(m_Score)); }
};

class TriggerEventAtmosphereEffect final : public TriggerEventOf<5, 16> {
public:
    uint32_t m_Effect = 0; // a name hash

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_Effect)); }
};

class TriggerEventAtmosphereEffectScale final : public TriggerEventOf<6, 16> {
public:
    float m_Scale = 1.0f;

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_Scale)); }
};

class TriggerEventMessage final : public TriggerEventOf<7, 32> {
public:
    uint32_t m_iMessage = 0;
    uint32_t m_DisplayTime = 0;
    uint32_t m_DisplayXPos = 0;
    uint32_t m_DisplayYPos = 0;

private:
    TriggerEventFields GetFields() override
    {
        return MakeFields(Word(m_iMessage), Word(m_DisplayTime), Word(m_DisplayXPos), Word(m_DisplayYPos));
    }
};

class TriggerEventScoreZone final : public TriggerEventOf<8, 16> {
public:
    int32_t m_Score = 0;

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_Score)); }
};

// The events of one switch, m_bEnable.
template <uint16_t kCode>
class TriggerEventEnable : public TriggerEventOf<kCode, 16> {
public:
    bool m_bEnable = false;

private:
    TriggerEventFields GetFields() override { return TriggerEvent::MakeFields(TriggerEvent::Flag(m_bEnable)); }
};

class TriggerEventDoubleGravity final : public TriggerEventEnable<9> {};

class TriggerEventDisableAirSteering final : public TriggerEventOf<10, 16> {
public:
    bool m_bDisable = false;

private:
    TriggerEventFields GetFields() override { return MakeFields(Flag(m_bDisable)); }
};

class TriggerEventUpsidedownInsanity final : public TriggerEventEnable<11> {};
class TriggerEventSpaceWarp final : public TriggerEventEnable<12> {};
class TriggerEventStickyTrack final : public TriggerEventEnable<13> {};

class TriggerEventTriggerItem final : public TriggerEventOf<14, 16> {
public:
    static constexpr uint32_t kNone = 0xD3F77803; // the name hash of "None"
    uint32_t m_ItemHash = kNone;

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_ItemHash)); }
};

class TriggerEventFogZoneName final : public TriggerEventOf<15, 16> {
public:
    uint32_t m_FogType = 0; // a name hash

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_FogType)); }
};

class TriggerEventBloomName final : public TriggerEventOf<16, 16> {
public:
    uint32_t m_BloomType = 0; // a name hash

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_BloomType)); }
};

class TriggerEventExposureName final : public TriggerEventOf<17, 16> {
public:
    uint32_t m_ExposureType = 0; // a name hash

private:
    TriggerEventFields GetFields() override { return MakeFields(Word(m_ExposureType)); }
};

// The mission's end and start, m_bRespot.
template <uint16_t kCode>
class TriggerEventMission : public TriggerEventOf<kCode, 16> {
public:
    bool m_bRespot = false;

private:
    TriggerEventFields GetFields() override { return TriggerEvent::MakeFields(TriggerEvent::Flag(m_bRespot)); }
};

class TriggerEventMissionEnd final : public TriggerEventMission<18> {};
class TriggerEventMissionStart final : public TriggerEventMission<19> {};
