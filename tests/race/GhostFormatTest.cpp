/*
 * Checks the ghost format in memory: header layout, sample counts, sample packing, and clips
 * compressed and decoded again. The clip tests start from a synthetic lap whose header time and
 * three sample streams agree, because stream sizes are worked out from that time. Compress turns
 * such a recording into one clip, and Decode must give back the same bytes or refuse. The tests
 * share no state; each builds its own recording and buffers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "GhostTestSupport.h"
#include "foundation/ByteOrder.h"
#include "foundation/random/MTRandom.h"
#include "race/GhostFormat.h"
#include "race/RaceTypes.h"

namespace {

using ghost_test::Distance;
using ghost_test::Path;
using ghost_test::Turn;

constexpr uint32_t kCircuit = 0x11223344;
constexpr uint32_t kRacer = 0xA1B2C3D4;

// A lap of `ticks` ticks recorded as a source records: position every 3
// ticks, orientation every 4, animation every tick.
std::unique_ptr<sGhostData> RecordLap(uint32_t ticks)
{
    auto ghost = std::make_unique<sGhostData>();
    ghost->header.SetFresh(kCircuit, kRacer);
    // Times keep whole ticks above 12 fraction bits, so 2000 ticks is stored as 8192000. This must
    // match the loop below, since the sample counts come from it.
    ghost->header.best_lap = ticks << 12;
    for (uint32_t t = 0; t < ticks; ++t) {
        sGhostCarData& data = ghost->m_pData;
        // Ticks 3s to 3s + 2 all write slot s, so the last one wins: slot 0 ends up holding tick
        // 2.
        PackGhostPosition(Path(t), data.position_stream + t / 3 * sGhostCarData::kPositionBytes);
        // With 2000 ticks the last slot written is 1999 / 4 = 499, although the format counts 501
        // samples. The extra one keeps what make_unique left there, as does the last animation
        // sample.
        PackGhostOrientation(Turn(t), data.orientation_strean + t / 4 * sGhostCarData::kOrientationBytes);
        sAnimLogicParams params;
        params.SetSteering(std::sin(static_cast<float>(t) * 0.01f));
        params.SetAnimationId(t % 16);
        StoreGhostAnimation(params, data.anim_params + t * sGhostCarData::kAnimationBytes);
    }
    return ghost;
}

TEST(GhostFormatTest, HeaderFieldsGoWhereTheLayoutSaysInTheOrderItsEndianNames)
{
    sGhostDataHeader header;
    header.SetFresh(kCircuit, kRacer);
    // Four different bytes, so that a missing or doubled swap changes the value.
    header.best_lap = 0x01020304;
    header.lap_time[4] = 0x0A0B0C0D;
    header._MiiStoreData[0] = 0x5A;
    header._MiiCreateID[7] = 0xA5;
    for (uint8_t endian : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(endian);
        header.endian = endian;
        uint8_t bytes[sGhostDataHeader::kSize];
        header.Write(bytes);
        // Gives the field's value whichever order was written: for endian 0 the bytes 04 03 02 01
        // load as 0x04030201 and swap back to 0x01020304.
        const auto word = [&](uint32_t offset) {
            return endian == 1 ? LoadBE32(bytes + offset) : ByteSwap32(LoadBE32(bytes + offset));
        };
        EXPECT_EQ(std::memcmp(bytes, "GZ\x14", 3), 0);
        // The order mark is a single byte, so it reads the same before the order of the words is
        // known.
        EXPECT_EQ(bytes[3], endian);
        EXPECT_EQ(word(8), kCircuit);
        EXPECT_EQ(word(12), kRacer);
        EXPECT_EQ(word(16), kNoRaceTime);
        EXPECT_EQ(word(20), 0x01020304u);
        // The lap times start at 24, so entry 4 lies at 24 + 4 * 4 = 40 and the split times follow
        // at 44.
        EXPECT_EQ(word(40), 0x0A0B0C0Du);
        EXPECT_EQ(word(44), kNoRaceTime) << "split times";
        EXPECT_EQ(word(108), 3u);
        EXPECT_EQ(word(112), 4u);
        EXPECT_EQ(word(116), 1u);
        EXPECT_EQ(bytes[132], 0x5A) << "avatar bytes are copied, never swapped";
        EXPECT_EQ(bytes[215], 0xA5);

        sGhostDataHeader read;
        // Read is told nothing about the order and must take it from the bytes. Writing the result
        // again then has to reproduce the whole header, which also covers fields not checked one
        // by one above.
        read.Read(bytes);
        uint8_t again[sGhostDataHeader::kSize];
        read.Write(again);
        EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
        EXPECT_EQ(read.best_lap, 0x01020304u);
        EXPECT_TRUE(read.HasMagic());
    }
}

TEST(GhostFormatTest, SampleCountsFollowTheDurationUpToTheStreamsRoom)
{
    struct Row {
        uint32_t ticks;
        bool raceGhost;
        uint32_t positions, orientations, animations;
    };
    // A count is ticks / rate + 1, as tick 0 has a sample too: 2000 gives 2000 / 3 + 1 = 667 and
    // 2000 / 4 + 1 = 501. At 15000 ticks this would be 5001, 3751 and 15001, so the streams'
    // capacity takes over.
    const Row rows[] = {
        {2000, false, 667, 501, 2001}, {0, false, 1, 1, 1},          {14999, false, 5000, 3750, 15000},
        {15000, false, 5000, 3750, 15000}, {1000000, false, 5000, 3750, 15000}, {10, true, 4, 3, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        sGhostDataHeader header;
        header.SetFresh(0, 0);
        // The ghost type selects which time gives the duration; the other one stays at kNoRaceTime
        // and must not be used.
        header.ghost_type = row.raceGhost ? sGhostDataHeader::kRaceGhost : sGhostDataHeader::kLapGhost;
        (row.raceGhost ? header.race_time : header.best_lap) = row.ticks << 12;
        GhostSampleCounts counts;
        ASSERT_TRUE(GetGhostSampleCounts(header, counts));
        EXPECT_EQ(counts.positions, row.positions);
        EXPECT_EQ(counts.orientations, row.orientations);
        EXPECT_EQ(counts.animations, row.animations);
    }
    sGhostDataHeader lap;
    lap.SetFresh(0, 0);
    lap.best_lap = 2000 << 12;
    GhostSampleCounts counts;
    ASSERT_TRUE(GetGhostSampleCounts(lap, counts));
    // Samples take 6, 4 and 6 bytes: 667 * 6 = 4002, 501 * 4 = 2004 and 2001 * 6 = 12006.
    EXPECT_EQ(counts.PositionBytes(), 4002u);
    EXPECT_EQ(counts.OrientationBytes(), 2004u);
    EXPECT_EQ(counts.AnimationBytes(), 12006u);
    // One rate is spoiled at a time and then restored, so each refusal is down to that rate alone.
    for (uint32_t* rate : {&lap.position_rate, &lap.orientation_rate, &lap.animation_rate}) {
        const uint32_t kept = *rate;
        *rate = 0;
        EXPECT_FALSE(GetGhostSampleCounts(lap, counts)) << "a rate other than the format's";
        *rate = kept;
    }
}

TEST(GhostFormatTest, SamplesKeepTheirValuesWithinTheQuantisation)
{
    // The zero vector has no direction to store, and 0.0001 is far below one length step of 10000
    // / 65535, about 0.15.
    for (const KoVector3& p : {KoVector3(0.0f, 0.0f, 0.0f), KoVector3(123.4f, -5.0f, 678.9f),
                               KoVector3(-9000.0f, 100.0f, -2000.0f), KoVector3(0.0001f, 0.0f, 0.0f)}) {
        uint8_t sample[6];
        PackGhostPosition(p, sample);
        // 16 bits over 10 km, plus the direction's error at that length.
        EXPECT_LT(Distance(UnpackGhostPosition(sample), p), 0.2f + 2e-4f * p.GetLength().v)
            << p.x << " " << p.y << " " << p.z;
    }
    for (uint32_t tick : {0u, 300u, 1000u, 1700u}) {
        uint8_t sample[4];
        PackGhostOrientation(Turn(tick), sample);
        const KoVector4 a = Turn(tick).GetAsVector4();
        const KoVector4 b = UnpackGhostOrientation(sample).GetAsVector4();
        // A quaternion and its negative are the same rotation, hence the absolute value. A dot
        // product of 0.9999 allows an error of about 1.6 degrees.
        EXPECT_GT(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 0.9999f) << tick;
    }

    // The longest length packs to all ones, first in the sample.
    uint8_t far[6];
    PackGhostPosition(KoVector3(10000.0f, 0.0f, 0.0f), far);
    EXPECT_EQ(far[0], 0xFF);
    EXPECT_EQ(far[1], 0xFF);

    // Animation words: big-endian, or little-endian as another machine wrote.
    sAnimLogicParams params;
    params.SetSteering(-0.5f);
    params.SetIdealStateId(17);
    params.SetWheelyStuntCount(2);
    uint8_t sample[6];
    StoreGhostAnimation(params, sample);
    EXPECT_EQ(sample[0], params.m_aWords[0] >> 8);
    EXPECT_EQ(LoadGhostAnimation(sample, true).m_aWords[1], params.m_aWords[1]);
    // Swaps the bytes inside each 16-bit word and leaves the order of the words alone.
    for (int word = 0; word < 3; ++word)
        std::swap(sample[2 * word], sample[2 * word + 1]);
    const sAnimLogicParams swapped = LoadGhostAnimation(sample, false);
    EXPECT_EQ(swapped.GetIdealStateId(), 17u);
    EXPECT_EQ(swapped.GetWheelyStuntCount(), 2u);
    EXPECT_FLOAT_EQ(swapped.GetSteering(), params.GetSteering());
}

TEST(GhostFormatTest, ClipsOfEitherByteOrderDecodeToTheRecording)
{
    for (uint8_t endian : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(endian);
        std::unique_ptr<sGhostData> lap = RecordLap(2000);
        // Has to be set before Compress, which writes the clip's header in this order.
        lap->header.endian = endian;
        lap->header.lap_time[0] = 2000 << 12;
        // Compress is not given the buffer's size, so the buffer must have room for the largest
        // clip.
        std::vector<uint8_t> clip(GhostClip::kMaxClipBytes);
        const uint32_t size = GhostClip::Compress(*lap, clip.data());
        ASSERT_GT(size, sGhostDataHeader::kSize);
        ASSERT_LE(size, GhostClip::kMaxClipBytes);

        auto decoded = std::make_unique<sGhostData>();
        ASSERT_TRUE(GhostClip::Decode(clip.data(), size, *decoded));
        EXPECT_EQ(decoded->header.endian, endian);
        EXPECT_EQ(decoded->header.best_lap, 2000u << 12);
        EXPECT_EQ(decoded->header.lap_time[0], 2000u << 12);
        EXPECT_EQ(decoded->header.circuit, kCircuit);
        EXPECT_EQ(decoded->header.position_stream_offset, sGhostDataHeader::kSize);
        // The streams are compared as packed bytes over their full counted sizes, so the final
        // samples that RecordLap never wrote are covered as well.
        EXPECT_EQ(std::memcmp(decoded->m_pData.position_stream, lap->m_pData.position_stream, 4002), 0);
        EXPECT_EQ(std::memcmp(decoded->m_pData.orientation_strean, lap->m_pData.orientation_strean, 2004), 0);
        EXPECT_EQ(std::memcmp(decoded->m_pData.anim_params, lap->m_pData.anim_params, 12006), 0);
    }
}

// Each case spoils a good clip one way; the decoder refuses all of them
// and leaves a header without the magic.
TEST(GhostFormatTest, HostileClipsAreRefused)
{
    std::unique_ptr<sGhostData> lap = RecordLap(2000);
    std::vector<uint8_t> good(GhostClip::kMaxClipBytes);
    const uint32_t size = GhostClip::Compress(*lap, good.data());
    ASSERT_GT(size, 0u);
    // Cut to the real size, so that dropping one byte below removes clip data and not padding.
    good.resize(size);

    // Wraps a header change as a clip change: the header is read, altered and written back over
    // itself, leaving the streams intact. The inner lambda copies `change` because it outlives
    // this call.
    const auto header = [](std::function<void(sGhostDataHeader&)> change) {
        return [change](std::vector<uint8_t>& clip) {
            sGhostDataHeader h;
            h.Read(clip.data());
            change(h);
            h.Write(clip.data());
        };
    };
    // The longer time needs 2003 / 3 + 1 = 668 positions and 2004 animation samples where the clip
    // holds 667 and 2001. The huge time is 1048575 ticks, which still asks for full streams after
    // the counts are capped.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"position rate 0", header([](sGhostDataHeader& h) { h.position_rate = 0; })},
        {"orientation rate 1", header([](sGhostDataHeader& h) { h.orientation_rate = 1; })},
        {"offset past the end", header([](sGhostDataHeader& h) { h.animation_stream_offset = 0x7FFFFFF0; })},
        {"offset at the end", [](std::vector<uint8_t>& c) {
             sGhostDataHeader h;
             h.Read(c.data());
             // The clip's size is the first offset with no byte behind it. It is only known from
             // the clip, so the header helper cannot be used here.
             h.orientation_stream_offset = static_cast<uint32_t>(c.size());
             h.Write(c.data());
         }},
        {"offset inside the header", header([](sGhostDataHeader& h) { h.position_stream_offset = 8; })},
        {"a huge time", header([](sGhostDataHeader& h) { h.best_lap = 0xFFFFF000u; })},
        {"a longer time than recorded", header([](sGhostDataHeader& h) { h.best_lap = 2003u << 12; })},
        {"ghost type 7", header([](sGhostDataHeader& h) { h.ghost_type = 7; })},
        {"bad magic", [](std::vector<uint8_t>& c) { c[2] = 0x13; }},
        {"truncated by one byte", [](std::vector<uint8_t>& c) { c.pop_back(); }},
        {"header only", [](std::vector<uint8_t>& c) { c.resize(sGhostDataHeader::kSize); }},
        {"shorter than a header", [](std::vector<uint8_t>& c) { c.resize(sGhostDataHeader::kSize - 1); }},
        {"a stream's byte flipped", [](std::vector<uint8_t>& c) { c[sGhostDataHeader::kSize + 5] ^= 0xFF; }},
    };
    auto decoded = std::make_unique<sGhostData>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> clip = good;
        c.spoil(clip);
        // Puts a valid magic back before each case. Without it the header left by the previous
        // refusal would satisfy the last check even if Decode had not touched it.
        decoded->header.SetFresh(1, 2);
        EXPECT_FALSE(GhostClip::Decode(clip.data(), clip.size(), *decoded));
        EXPECT_FALSE(decoded->header.HasMagic());
    }
    EXPECT_FALSE(GhostClip::Decode(nullptr, 0, *decoded));
}

TEST(GhostFormatTest, ARecordingThatDoesNotFitGivesNoClip)
{
    // Five minutes of noise cannot be squeezed into 24 KB.
    auto noise = std::make_unique<sGhostData>();
    noise->header.SetFresh(kCircuit, kRacer);
    // The longest duration that is not capped: 30000 + 15000 + 90000 = 135000 bytes of samples.
    noise->header.best_lap = 14999u << 12;
    MTRandom random;
    // A fixed seed gives the same noise on every run.
    random.initRandMT(7u);
    // The loop fills all of m_pData starting from this stream, so position_stream must stay its
    // first member or the writes would run past the end.
    uint8_t* bytes = noise->m_pData.position_stream;
    for (size_t i = 0; i < sizeof noise->m_pData; ++i)
        bytes[i] = static_cast<uint8_t>(random.getRandMT_uint32_t());
    std::vector<uint8_t> clip(GhostClip::kMaxClipBytes);
    EXPECT_EQ(GhostClip::Compress(*noise, clip.data()), 0u);

    // The same noise now counts only 34 * 6 + 26 * 4 + 101 * 6 = 914 bytes, which fit even if they
    // do not shrink.
    noise->header.best_lap = 100u << 12;
    EXPECT_GT(GhostClip::Compress(*noise, clip.data()), 0u) << "a short one fits";
}

} // namespace
