#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "TriggerRecordWriter.h"
#include "foundation/VornHash.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerCylinder.h"
#include "track/triggers/TriggerManager.h"
#include "track/triggers/TriggerPlane.h"
#include "track/triggers/TriggerSphere.h"

namespace {

constexpr uint32_t kCompactSizes[20] = {0, 16, 12, 16, 16, 16, 16, 32, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

// One event of every code, each field set apart from its default.
std::vector<TriggerEventSource> EveryEvent()
{
    const uint32_t minus5 = static_cast<uint32_t>(-5);
    return {
        {1, {1}},
        {2, {}},
        {3, {}},
        {4, {1234, minus5}},
        {5, {Hash("mist")}},
        {6, {std::bit_cast<uint32_t>(0.75f)}},
        {7, {11, 22, 33, 44}},
        {8, {static_cast<uint32_t>(-100)}},
        {9, {1}},
        {10, {1}},
        {11, {1}},
        {12, {1}},
        {13, {1}},
        {14, {Hash("crate")}},
        {15, {Hash("fog")}},
        {16, {Hash("bloom")}},
        {17, {Hash("exposure")}},
        {18, {1}},
        {19, {1}},
    };
}

TriggerSource Shape(uint32_t kind)
{
    TriggerSource t;
    t.flags = kind | 0x8 | 0xF00; // active, and bits the game only carries
    t.nameHash = Hash("gate");
    t.position = {1.5f, -2.0f, 3.25f};
    const size_t vectors[] = {0, 5, 4, 1, 0};
    for (size_t i = 0; i < vectors[kind]; ++i)
        t.vectors.push_back({static_cast<float>(i), 10.0f + static_cast<float>(i), -0.5f * static_cast<float>(i)});
    t.radius = kind >= 3 ? 4.5f : 0.0f;
    return t;
}

std::vector<uint8_t> Records(const TriggerSource& t, bool compact)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteTriggerRecords(t, compact, &out, &error)) << error;
    return out;
}

// A buffer of exactly the bytes given, so that a read past its end meets
// the heap's guard.
struct Exact {
    explicit Exact(const std::vector<uint8_t>& bytes, size_t size) : data(new char[size > 0 ? size : 1]), size(size)
    {
        std::memcpy(data.get(), bytes.data(), size);
    }
    const char* Begin() const { return data.get(); }
    const char* End() const { return data.get() + size; }
    std::unique_ptr<char[]> data;
    size_t size;
};

// The shape the stored kind names, read from `bytes`; `end` receives what
// Import returned.
std::unique_ptr<TriggerBase> Read(const std::vector<uint8_t>& bytes, TriggerRecordLayout layout, const char** end,
                                  size_t size = SIZE_MAX)
{
    const Exact buffer(bytes, size == SIZE_MAX ? bytes.size() : size);
    const uint32_t flags = (bytes[layout == TriggerRecordLayout::kCompact ? 3 : 11]) & 7u;
    std::unique_ptr<TriggerBase> t(TriggerManager::CreateTrigger(flags));
    const char* next = t->Import(buffer.Begin(), buffer.End(), layout);
    *end = next == nullptr ? nullptr : reinterpret_cast<const char*>(next - buffer.Begin());
    return t;
}

std::vector<uint8_t> Exported(TriggerBase& t)
{
    std::vector<uint8_t> out(t.GetTriggerSize(), 0xEE);
    auto* p = reinterpret_cast<char*>(out.data());
    EXPECT_EQ(t.Export(p), p + out.size());
    return out;
}

uint32_t HostWord(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(TriggerRecordsTest, EventClassesHaveTheirCodesRecordSizesAndDefaults)
{
    for (uint32_t code : {0u, 20u, 0xFFFFu, 0x10001u})
        EXPECT_EQ(TriggerManager::CreateTriggerEvent(code), nullptr) << code;
    for (uint32_t code = 1; code <= 19; ++code) {
        std::unique_ptr<TriggerEvent> e(TriggerManager::CreateTriggerEvent(code));
        ASSERT_NE(e, nullptr) << code;
        EXPECT_EQ(e->m_Type, code);
        EXPECT_EQ(e->m_ClassSize, kCompactSizes[code]) << code;
        EXPECT_EQ(e->m_pNext, nullptr);
    }
    EXPECT_EQ(TriggerEventTriggerItem().m_ItemHash, Hash("None"));
    EXPECT_EQ(TriggerEventAtmosphereEffectScale().m_Scale, 1.0f);
    EXPECT_FALSE(TriggerEventRespawn().m_bRespot);
    for (uint32_t kind : {0u, 5u, 7u})
        EXPECT_EQ(TriggerManager::CreateTrigger(kind), nullptr) << kind;
}

// Both layouts of every shape with every event read into the same trigger:
// what the game writes back is what the tools' compact writer wrote.
TEST(TriggerRecordsTest, EveryShapeAndEventReadsFromBothLayoutsAndWritesTheCompactRecordBack)
{
    for (uint32_t kind = 1; kind <= 3; ++kind) {
        TriggerSource source = Shape(kind);
        source.events = EveryEvent();
        const std::vector<uint8_t> compact = Records(source, true);
        for (const bool image : {false, true}) {
            const std::vector<uint8_t> bytes = image ? Records(source, false) : compact;
            const char* end = nullptr;
            auto t = Read(bytes, image ? TriggerRecordLayout::kImage : TriggerRecordLayout::kCompact, &end);
            ASSERT_EQ(end, reinterpret_cast<const char*>(bytes.size())) << kind << " " << image;
            EXPECT_EQ(t->m_Flags, source.flags);
            EXPECT_EQ(t->m_NameHash, Hash("gate"));
            EXPECT_EQ(t->m_Position, KoVector3(1.5f, -2.0f, 3.25f));
            ASSERT_EQ(t->CountEvents(), 19u);
            uint32_t code = 1;
            for (TriggerEvent* e = t->m_pEvents; e != nullptr; e = e->m_pNext, ++code) {
                ASSERT_EQ(e->m_Type, code);
                EXPECT_EQ(e->m_ClassSize, kCompactSizes[code]) << code;
                const TriggerEventFields fields = e->GetFields();
                const TriggerEventSource& want = source.events[code - 1];
                ASSERT_EQ(fields.m_uCount, want.fields.size()) << code;
                for (uint32_t f = 0; f < fields.m_uCount; ++f) {
                    uint32_t got = 0;
                    if (fields.m_aFields[f].m_kind == TriggerEventField::kFlag)
                        got = *static_cast<bool*>(fields.m_aFields[f].m_pValue) ? 1 : 0;
                    else
                        std::memcpy(&got, fields.m_aFields[f].m_pValue, 4);
                    EXPECT_EQ(got, want.fields[f]) << code << " field " << f;
                }
            }
            EXPECT_EQ(static_cast<TriggerEventCheckpoint*>(t->m_pEvents->m_pNext->m_pNext->m_pNext)->m_Score, -5);
            EXPECT_EQ(Exported(*t), compact) << kind << " " << image;
        }
    }
}

// Reading replaces the direction and ownership flags whatever the record
// held, keeps the shape's kind and carries the other flag bits; the events
// read replace those held, which are deleted only when the trigger owned
// them.
TEST(TriggerRecordsTest, ReadingSetsForwardsAndOwnsTheEventsAndKeepsTheShapesKind)
{
    TriggerSource source = Shape(1);
    source.forwards = false;
    source.dontDeleteEvents = true;
    source.events = {{1, {1}}};
    for (const bool image : {false, true}) {
        std::vector<uint8_t> bytes = Records(source, !image);
        bytes[image ? 11 : 3] = (bytes[image ? 11 : 3] & ~7u) | TriggerBase::kKindBox; // a stored kind not the shape's
        const Exact buffer(bytes, bytes.size());
        TriggerPlane plane;
        TriggerEventStickyTrack held; // someone else's, let go unharmed
        plane.m_bForwards = false;
        plane.m_bDontDeleteEvents = true;
        plane.AddEvent(&held);
        EXPECT_EQ(plane.Import(buffer.Begin(), buffer.End(),
                               image ? TriggerRecordLayout::kImage : TriggerRecordLayout::kCompact),
                  buffer.End());
        EXPECT_TRUE(plane.m_bForwards);
        EXPECT_FALSE(plane.m_bDontDeleteEvents);
        EXPECT_EQ(plane.m_Flags, 0xF08u | TriggerBase::kKindPlane);
        ASSERT_EQ(plane.CountEvents(), 1u) << "the events read replace those held";
        EXPECT_EQ(plane.m_pEvents->m_Type, 1u);
    }
}

// The swapped buffer holds every field little-endian where it stood; the
// pad and each vector's w stay; swapping again gives the original.
TEST(TriggerRecordsTest, SwappingAnExportedTriggerReversesEachFieldInPlace)
{
    TriggerSource source = Shape(3);
    source.events = {{1, {1}}, {4, {1234, static_cast<uint32_t>(-5)}}, {7, {11, 22, 33, 44}}, {2, {}}};
    const char* end = nullptr;
    auto t = Read(Records(source, true), TriggerRecordLayout::kCompact, &end);
    const std::vector<uint8_t> stored = Exported(*t);
    std::vector<uint8_t> swapped = stored;
    auto* p = reinterpret_cast<char*>(swapped.data());
    ASSERT_EQ(t->ExportSwapped(p), p + swapped.size());
    EXPECT_EQ(HostWord(swapped, 0), source.flags);
    EXPECT_EQ(HostWord(swapped, 4), 4u);
    EXPECT_EQ(HostWord(swapped, 8), Hash("gate"));
    EXPECT_EQ(std::bit_cast<float>(HostWord(swapped, 12)), 4.5f);
    EXPECT_EQ(std::bit_cast<float>(HostWord(swapped, 16)), 1.5f);
    EXPECT_EQ(std::bit_cast<float>(HostWord(swapped, 24)), 3.25f);
    EXPECT_EQ(std::bit_cast<float>(HostWord(swapped, 36)), 10.0f);
    EXPECT_EQ(HostWord(swapped, 28), 0u);
    EXPECT_EQ(HostWord(swapped, 44), 0u);
    // Events from 48: respawn (16), checkpoint (16), message (32), track start (12).
    uint16_t type;
    std::memcpy(&type, swapped.data() + 48, 2);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(swapped[48 + 7], 1u) << "the flag's slot reversed";
    EXPECT_EQ(HostWord(swapped, 64 + 4), 1234u);
    EXPECT_EQ(static_cast<int32_t>(HostWord(swapped, 64 + 8)), -5);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(HostWord(swapped, 80 + 4 + 4 * i), 11u * (i + 1));
    std::memcpy(&type, swapped.data() + 112, 2);
    EXPECT_EQ(type, 2u);
    ASSERT_EQ(swapped.size(), 124u);
    t->ExportSwapped(p);
    EXPECT_EQ(swapped, stored);
}

TEST(TriggerRecordsTest, ASphereIsReadAndKeptButWritesNothing)
{
    TriggerSource source = Shape(4);
    source.events = {{1, {1}}};
    for (const bool image : {false, true}) {
        const std::vector<uint8_t> bytes = Records(source, !image);
        EXPECT_EQ(bytes.size(), image ? 64u : 48u) << "the record and one respawn";
        const char* end = nullptr;
        auto t = Read(bytes, image ? TriggerRecordLayout::kImage : TriggerRecordLayout::kCompact, &end);
        ASSERT_EQ(end, reinterpret_cast<const char*>(bytes.size()));
        EXPECT_EQ(static_cast<TriggerSphere&>(*t).m_Radius, 4.5f);
        EXPECT_EQ(t->CountEvents(), 1u);
        EXPECT_EQ(t->GetTriggerSize(), 0u);
        char out[4] = {};
        EXPECT_EQ(t->Export(out), out);
        EXPECT_EQ(t->ExportSwapped(out), out);
    }
}

// Every record cut short by any number of bytes is refused without a read
// past its end.
TEST(TriggerRecordsTest, RecordsCutShortAreRefused)
{
    TriggerSource source = Shape(1);
    source.events = {{7, {1, 2, 3, 4}}, {1, {1}}};
    for (const bool image : {false, true}) {
        const std::vector<uint8_t> bytes = Records(source, !image);
        for (size_t size = 0; size < bytes.size(); ++size) {
            const char* end = nullptr;
            Read(bytes, image ? TriggerRecordLayout::kImage : TriggerRecordLayout::kCompact, &end, size);
            EXPECT_EQ(end, nullptr) << image << " " << size;
        }
    }
}

// A compact record has no length to step over an event of a code no class
// has: reading stops there with a line, keeping what came before. An image
// record says its length, so such an event is stepped over when that length
// lies between 12 and the buffer's end.
TEST(TriggerRecordsTest, EventsOfUnknownCodesStopACompactReadAndAreSkippedInImages)
{
    TriggerSource source = Shape(1);
    source.events = {{1, {1}}, {2, {}}};
    std::vector<uint8_t> compact = Records(source, true);
    compact[112 + 16 + 1] = 42; // the track start's code
    TTYCapture tty(tty::kGame);
    const char* end = reinterpret_cast<const char*>(1);
    auto t = Read(compact, TriggerRecordLayout::kCompact, &end);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(t->CountEvents(), 1u);
    EXPECT_NE(tty.Take().find("unknown type 42"), std::string::npos);

    source.events = {{1, {1}}, {42, {}, 20}, {13, {1}}};
    const std::vector<uint8_t> image = Records(source, false);
    t = Read(image, TriggerRecordLayout::kImage, &end);
    EXPECT_EQ(end, reinterpret_cast<const char*>(image.size()));
    ASSERT_EQ(t->CountEvents(), 2u);
    EXPECT_EQ(t->m_pEvents->m_pNext->m_Type, 13u);

    for (const uint16_t length : {uint16_t{0}, uint16_t{11}, uint16_t{200}}) {
        source.events = {{1, {1}}, {42, {}, 12}, {13, {1}}};
        std::vector<uint8_t> bad = Records(source, false);
        bad[120 + 16 + 6] = static_cast<uint8_t>(length >> 8);
        bad[120 + 16 + 7] = static_cast<uint8_t>(length);
        t = Read(bad, TriggerRecordLayout::kImage, &end);
        EXPECT_EQ(end, nullptr) << length;
        EXPECT_EQ(t->CountEvents(), 1u) << length;
    }
    // A known event whose stated length cannot hold its fields.
    source.events = {{7, {1, 2, 3, 4}, 16}};
    t = Read(Records(source, false), TriggerRecordLayout::kImage, &end);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(t->CountEvents(), 0u);
}

} // namespace
