/*
 * Checks the baked lighting samples of a track in three stages: the weighted average of samples,
 * the linking of their chunk in place, and the manager that serves estimates to a running circuit.
 * The first two stages call the code directly on samples and bytes made here. The third builds a
 * ring track from a text description, lets the circuit set it up and asks the manager for
 * estimates at its waypoints. Those tests share the global track-parameter table and the manager's
 * single instance, so the table has to be filled before the circuit is set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CircuitFixture.h"
#include "ExcelTableWriter.h"
#include "TrackLighting.h"
#include "ViffFileWriter.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/light/KoSHSample.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/setup/SetupManager.h"
#include "track/nav/NavWaypointSHSample.h"
#include "track/vis/SHData_ViffLoader.h"
#include "track/vis/SHSampleManager.h"

using Viff::NavData::Navigation;
using Viff::NavData::NavWaypoint;
using Viff::NavData::NavWaypointSHSample;

namespace {

// ---- The weighted average ---------------------------------------------------

// A sample whose 27 coefficients and both brightnesses are `value`.
NavWaypointSHSample Uniform(float value, float x, float y, float z)
{
    // Stored values are 16-bit fractions of 32768, so 0.5 becomes 16384. `value` has to stay below
    // 1, since 1.0 would give 32768, one more than an int16_t holds.
    NavWaypointSHSample s{};
    const auto stored = static_cast<int16_t>(value * 32768.0f);
    for (auto& coeff : s.m_SHSample)
        for (int16_t& channel : coeff)
            channel = stored;
    s.m_uParticleBrightness = s.m_uPlantBrightness = stored;
    s.m_vPos = {x, y, z, 0.0f};
    return s;
}

// Looks at the coefficients only; callers check the two brightnesses themselves.
void ExpectUniform(const KoSHSample& sample, float value, float tolerance = 1e-6f)
{
    for (const auto& channel : sample.m_fCoeffs)
        for (const float c : channel)
            EXPECT_NEAR(c, value, tolerance);
}

TEST(NavWaypointSHSample, SamplesWeighByTheInverseSquareOfTheirDistance)
{
    const NavWaypointSHSample a = Uniform(0.5f, 1, 0, 0);  // squared distance 1
    const NavWaypointSHSample b = Uniform(-0.5f, 0, 2, 0); // 4
    const NavWaypointSHSample* list[] = {&a, &b};
    KoSHSample out;
    // Both start at 9 so that an average which added to its outputs, or left them alone, would
    // show.
    float particle = 9.0f, plant = 9.0f;
    NavWaypointSHSample::CreateByWightedAverage(list, 2, KoVector3(0, 0, 0), out, particle, plant);
    // The weights are 1/1 and 1/4, 1.25 in all, so the shares are 1/1.25 = 0.8 and 0.25/1.25 =
    // 0.2, and the result is 0.4 - 0.1 = 0.3.
    ExpectUniform(out, 0.8f * 0.5f - 0.2f * 0.5f); // 80 % and 20 %
    EXPECT_NEAR(particle, 0.3f, 1e-6f);
    EXPECT_NEAR(plant, 0.3f, 1e-6f);
}

TEST(NavWaypointSHSample, ASampleAtThePositionWeighs1000AndNoSamplesGiveZero)
{
    const NavWaypointSHSample on = Uniform(0.5f, 3, 4, 5);
    const NavWaypointSHSample off = Uniform(-0.5f, 3, 5, 5); // 1 away
    const NavWaypointSHSample* list[] = {&on, &off};
    KoSHSample out;
    float particle = 0.0f, plant = 0.0f;
    NavWaypointSHSample::CreateByWightedAverage(list, 2, KoVector3(3, 4, 5), out, particle, plant);
    // The sample at distance 0 weighs 1000 and the one a metre off weighs 1, which gives 499.5 /
    // 1001, about 0.499. The large weight keeps the division finite, yet the other sample still
    // counts a little.
    ExpectUniform(out, (1000.0f * 0.5f - 0.5f) / 1001.0f, 1e-5f);

    // `out` still holds the average from above, so the zeros below show that an empty list
    // overwrites the outputs instead of leaving them.
    particle = plant = 7.0f;
    NavWaypointSHSample::CreateByWightedAverage(list, 0, KoVector3(3, 4, 5), out, particle, plant);
    ExpectUniform(out, 0.0f);
    EXPECT_EQ(particle, 0.0f);
    EXPECT_EQ(plant, 0.0f);
}

// The coefficients are stored nine by three: the channel varies fastest.
TEST(NavWaypointSHSample, EachCoefficientKeepsItsChannel)
{
    NavWaypointSHSample s = Uniform(0.0f, 0, 0, 0);
    s.m_SHSample[2][1] = 8192; // coefficient 2, green: 0.25
    const NavWaypointSHSample* list[] = {&s};
    KoSHSample out;
    float particle = 0.0f, plant = 0.0f;
    // One sample at distance 1 has weight 1 and total 1, so 8192 / 32768 = 0.25 comes through
    // without rounding and can be compared exactly.
    NavWaypointSHSample::CreateByWightedAverage(list, 1, KoVector3(1, 0, 0), out, particle, plant);
    // The indices change places: a stored sample is [coefficient][channel], an estimate is
    // [channel][coefficient]. The next check would find the 0.25 if they were not swapped.
    EXPECT_EQ(out.m_fCoeffs[1][2], 0.25f);
    EXPECT_EQ(out.m_fCoeffs[2][1], 0.0f);
}

// Every output is bit for bit the plain sum of weight * value, term by term
// in sample order, then times 1 / total; padding bytes leave no trace.
TEST(NavWaypointSHSample, EveryOutputIsTheInOrderWeightedSum)
{
    std::vector<NavWaypointSHSample> samples(5);
    // The running value is narrowed to 16 bits at each step, so it wraps and gives both signs:
    // after the first sample's 27 coefficients it is -31000 + 27 * 2711 = 42197, stored as -23339.
    int16_t next = -31000;
    for (size_t i = 0; i < samples.size(); ++i) {
        NavWaypointSHSample& s = samples[i];
        for (auto& coeff : s.m_SHSample)
            for (int16_t& channel : coeff)
                channel = next += 2711;
        s.m_uParticleBrightness = next += 977;
        s.m_uPlantBrightness = next -= 3001;
        // The padding is filled with a nonzero pattern so that reading it as a coefficient or a
        // brightness would disturb the sums.
        std::memset(s.m_aucPadding, 0x7F, sizeof s.m_aucPadding);
        s.m_vPos = {0.3f * static_cast<float>(i), 1.7f, -0.9f * static_cast<float>(i), 0.0f};
    }
    samples[2].m_vPos = {0.5f, 0.25f, 2.0f, 0.0f}; // exactly at the position
    // The list points into `samples`, so the vector must not grow from here on.
    std::vector<const NavWaypointSHSample*> list;
    for (const NavWaypointSHSample& s : samples)
        list.push_back(&s);
    const KoVector3 at(0.5f, 0.25f, 2.0f);

    float coeffs[3][9] = {}, particleSum = 0.0f, plantSum = 0.0f, total = 0.0f;
    for (const NavWaypointSHSample* s : list) {
        const float dx = s->m_vPos.x - at.x, dy = s->m_vPos.y - at.y, dz = s->m_vPos.z - at.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        // Only a squared distance of exactly 0 is replaced, by 0.001, which is where the weight of
        // 1000 comes from. Any other distance, however small, is used as it is.
        const float weight = 1.0f / (squared == 0.0f ? 0.001f : squared);
        total += weight;
        for (int k = 0; k < 9; ++k)
            for (int c = 0; c < 3; ++c)
                coeffs[c][k] += weight * (static_cast<float>(s->m_SHSample[k][c]) / 32768.0f);
        particleSum += weight * (static_cast<float>(s->m_uParticleBrightness) / 32768.0f);
        plantSum += weight * (static_cast<float>(s->m_uPlantBrightness) / 32768.0f);
    }
    KoSHSample out;
    float particle = 0.0f, plant = 0.0f;
    NavWaypointSHSample::CreateByWightedAverage(list.data(), static_cast<uint32_t>(list.size()), at, out, particle,
                                                plant);
    // Multiplying by the reciprocal can round differently from dividing each sum by the total, and
    // the comparisons below allow no tolerance, so the order of operations here matters.
    const float scale = 1.0f / total;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(out.m_fCoeffs[c][k], coeffs[c][k] * scale) << c << " " << k;
    EXPECT_EQ(particle, particleSum * scale);
    EXPECT_EQ(plant, plantSum * scale);
}

// ---- The chunk at link ------------------------------------------------------

std::vector<std::vector<LightingSample>> Sets(const std::vector<size_t>& counts)
{
    // `x` runs on from set to set, so a sample's x tells its place in the whole list: counts {2,
    // 0, 1} give x = 0 and 1 in the first set and 2 in the third. A count of 0 gives an empty set.
    std::vector<std::vector<LightingSample>> sets;
    float x = 0.0f;
    for (const size_t n : counts) {
        std::vector<LightingSample> set(n);
        for (LightingSample& s : set) {
            s.pos = {x, 1.0f, 2.0f};
            s.coeffs[0] = {0.25f, -0.5f, 0.125f};
            s.particleBrightness = 0.75f;
            x += 1.0f;
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

// A chunk in game memory, as the loader hands it on.
struct Chunk {
    explicit Chunk(const std::vector<uint8_t>& bytes) : size(static_cast<uint32_t>(bytes.size()))
    {
        // The bytes are copied because linking rewrites the chunk in place, while the caller's
        // vector has to stay as it was for comparison.
        data = static_cast<char*>(mem::memalign(32, size));
        std::memcpy(data, bytes.data(), size);
    }
    ~Chunk() { mem::free(data); }
    // The struct owns its block and frees it, so a copy would free the same block twice.
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    char* data;
    uint32_t size;
};

TEST(SHData, ALinkedChunkIsInHostOrderWithAddresses)
{
    const Chunk chunk(WriteLightingChunk(Sets({2, 0, 1})));
    const char* reason = nullptr;
    // The cast below is valid only after this succeeds: until then the words are big-endian and
    // the links are offsets from the chunk's start, not addresses.
    ASSERT_TRUE(SHData_ViffLoader::PrepareSHData(chunk.data, chunk.size, &reason)) << reason;
    const auto& data = *reinterpret_cast<const Viff::NavData::SHSamplerData*>(chunk.data);
    ASSERT_EQ(data.m_uNumSamplesSets, 3u);
    const auto* sets = data.m_aSHSampleSets.get();
    // The header is two words, the number of sets and the offset of the set table, so the table
    // starts 8 bytes in.
    EXPECT_EQ(reinterpret_cast<const char*>(sets), chunk.data + 8);
    EXPECT_EQ(sets[0].m_uNumSamples, 2u);
    EXPECT_FALSE(sets[1].m_aSHSamples) << "an empty set has no samples";
    const NavWaypointSHSample& last = sets[2].m_aSHSamples.get()[0];
    EXPECT_EQ(last.m_vPos.x, 2.0f);
    EXPECT_EQ(last.m_vPos.z, 2.0f);
    // Green was written as -0.5 and blue as 0.125, so -0.5 * 32768 = -16384 and 0.125 * 32768 =
    // 4096; the particle brightness of 0.75 gives 24576.
    EXPECT_EQ(last.m_SHSample[0][1], -16384);
    EXPECT_EQ(last.m_SHSample[0][2], 4096);
    EXPECT_EQ(last.m_uParticleBrightness, 24576);
}

// Each damage is refused with the chunk left exactly as it was.
TEST(SHData, ACorruptChunkIsRefusedUntouched)
{
    const std::vector<uint8_t> good = WriteLightingChunk(Sets({2, 1}));
    // Each table entry is 8 bytes, the offset of its samples and then their count. With two sets
    // the samples start at 24: the first run covers bytes 24 to 184, the second 184 to 264, the
    // end of the chunk.
    const uint32_t table = 8, samples = 8 + 2 * 8, sampleSize = 80;
    struct Damage {
        const char* what;
        uint32_t at;     // a word to overwrite, or the new size when `cut`
        uint32_t value;
        bool cut = false;
    };
    // Several values sit at the edge of 32-bit arithmetic. A table of 16 bytes at 0xFFFFFFF0 would
    // end at 0 if the sum were kept in 32 bits, and so seem to fit. The two bad floats are a NaN
    // in the first sample's x, 0x40 into the sample, and an infinity in the second sample's z, at
    // 0x48.
    const Damage damages[] = {
        {"a header cut short", 6, 0, true},
        {"more sets than the chunk holds", 0, 0x10000000},
        {"the set table over the header", 4, 4},
        {"the set table past the end", 4, 0xFFFFFFF0},
        {"samples past the end", table + 4, 0x7FFFFFFF},
        {"samples over the set table", table, 8},
        {"two runs over each other", table + 8, samples},
        {"a misaligned run", table, samples + 2},
        {"an empty set naming samples", table + 12, 0},
        {"a position that is not a number", samples + 0x40, 0x7FC00000},
        {"an infinite position", samples + sampleSize + 0x48, 0x7F800000},
        {"the last sample cut short", static_cast<uint32_t>(good.size() - 4), 0, true},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Every case starts again from the good chunk, so damages do not add up.
        std::vector<uint8_t> bytes = good;
        if (d.cut)
            bytes.resize(d.at);
        else
            StoreBE32(bytes.data() + d.at, d.value);
        if (std::string(d.what) == "an empty set naming samples")
            StoreBE32(bytes.data() + table + 8, samples); // set 1 names the first run, with no samples
        const Chunk chunk(bytes);
        const char* reason = nullptr;
        EXPECT_FALSE(SHData_ViffLoader::PrepareSHData(chunk.data, chunk.size, &reason));
        EXPECT_NE(reason, nullptr);
        // The comparison is with the damaged bytes, not the good ones. It holds only if all the
        // checks come before the first word is swapped or turned into an address, even for damage
        // in the last sample.
        EXPECT_EQ(std::memcmp(chunk.data, bytes.data(), bytes.size()), 0);
    }
}

// ---- The manager on a track ------------------------------------------------

// The track-parameter table with one worksheet "Easy" and one column.
class TrackParamsTable {
public:
    // Fills the global table that the circuit reads during set-up, so an object of this class has
    // to exist before SetUpLitRing is called. The column's name must equal the setup's track name
    // for its settings to be found.
    explicit TrackParamsTable(const char* trackName)
    {
        // There is no row for the lowest light value, which lets a test see what a missing row
        // reads as.
        ExcelColumnSource column{trackName,
                                 {Cell("Name", trackName), Cell("PCRT_SH_SpecularScale", 200.0f),
                                  Cell("PCRT_SH_BrightnessMul", 0.5f), Cell("PCRT_SH_LightMax", 210.0f)}};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(WriteExcelTable({{"Easy", {column}}}, &bytes, &error)) << error;
        m_buffer = static_cast<char*>(mem::memalign(32, static_cast<uint32_t>(bytes.size())));
        std::memcpy(m_buffer, bytes.data(), bytes.size());
        ExcelData& table = SetupManager::GetTrackParams();
        table = ExcelData();
        // The table only gets the address; this object keeps the buffer and frees it, so the table
        // may be used only while the object lives.
        table.m_pBuffer = m_buffer;
        table.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        EXPECT_TRUE(table.FixupData());
    }
    ~TrackParamsTable()
    {
        // The table is cleared before the buffer goes, so the global is not left pointing into
        // freed memory.
        SetupManager::GetTrackParams() = ExcelData();
        mem::free(m_buffer);
    }
    TrackParamsTable(const TrackParamsTable&) = delete;
    TrackParamsTable& operator=(const TrackParamsTable&) = delete;

private:
    char* m_buffer;
};

class SHSampleManagerTest : public CircuitTest {
protected:
    // This is the name looked up in the track-parameter table, so a test chooses whether the
    // settings are found by the name it gives its TrackParamsTable.
    SHSampleManagerTest() { m_setup.SetTrackName("ring_easy"); }

    // A ring of 12 points, lit (when `lighting` is given) with the shade
    // rising round it so that each waypoint's samples differ; set up as
    // the circuit sets it up.
    void SetUpLitRing(const std::string& lighting)
    {
        std::string description = "track ring\nforest track.Forest\n" + lighting + "\n";
        for (int i = 0; i < 12; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / 12;
            description += "point " + std::to_string(100.0 * std::cos(a)) + " 0 " + std::to_string(100.0 * std::sin(a));
            // Point i gets shade i / 12, so point 3 has 0.25. An unlit ring leaves the attribute
            // out, as its description has no lighting line.
            if (!lighting.empty())
                description += " shade=" + std::to_string(i / 12.0);
            description += "\n";
        }
        SetUpOn(description);
        m_nav = m_circuit->GetNavigation();
        ASSERT_NE(m_nav, nullptr);
    }
    const NavWaypoint& Waypoint(int i) const { return m_nav->m_aWaypoints.get()[i]; }

    // An estimate with a value no average can produce: stored coefficients lie between -1 and 1,
    // so a 42 that is still there afterwards means the output was not written.
    static KoSHSample Marked()
    {
        KoSHSample s;
        s.m_fCoeffs[0][0] = 42.0f;
        return s;
    }

    // The reference is bound while the fixture is constructed, so the instance has to exist once
    // CircuitTest's constructor has run.
    SHSampleManager& m_samples = *SHSampleManager::sm_pInstance;
    Navigation* m_nav = nullptr;
};

TEST_F(SHSampleManagerTest, TheCircuitBindsTheSetsAndReadsTheTracksSettings)
{
    TrackParamsTable params("ring_easy");
    // Set to something other than 0 so that the 0 expected below must have been written during
    // set-up.
    KoGlobalRenderState::ms_fSHLightMin = 7.0f;
    SetUpLitRing("lighting samples=1");
    ASSERT_TRUE(m_samples.IsInitialised());
    for (uint32_t i = 0; i < m_nav->m_uiWaypoints; ++i)
        EXPECT_EQ(Waypoint(i).m_pSHSampleSet.get(), &m_samples.GetData()->m_aSHSampleSets.get()[i]) << i;
    EXPECT_EQ(KoGlobalRenderState::ms_fSHSpecularScale, 200.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fSHBrightnessMul, 0.5f);
    EXPECT_EQ(KoGlobalRenderState::ms_fSHLightMax, 210.0f);
    EXPECT_EQ(KoGlobalRenderState::ms_fSHLightMin, 0.0f) << "a missing row reads 0";

    // At a waypoint's own sample the estimate is that sample, its
    // neighbours' 50 m away counting for almost nothing.
    const NavWaypointSHSample& own = Waypoint(3).m_pSHSampleSet->m_aSHSamples.get()[0];
    KoSHSample estimate;
    float particle = 0.0f;
    // Distance 0 weighs 1000 while a sample 50 m off weighs 1/2500 = 0.0004, far too little to
    // pass the tolerance of 0.002.
    m_samples.CreateEstimateFromNearbySamples(&Waypoint(3), own.m_vPos.Get(), estimate, &particle);
    for (int k = 0; k < 9; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(estimate.m_fCoeffs[c][k], own.m_SHSample[k][c] / 32768.0f, 2e-3f) << k << " " << c;
    EXPECT_NEAR(particle, own.m_uParticleBrightness / 32768.0f, 2e-3f);
    // Without this, a track whose samples were all zero would pass the comparisons above.
    EXPECT_GT(estimate.m_fCoeffs[1][0], 0.1f) << "lit";
}

// Own samples first, then those of the waypoint before, then after; 64 at
// most.
TEST_F(SHSampleManagerTest, AnEstimateGathersAtMost64SamplesOwnFirst)
{
    TrackParamsTable params("ring_easy");
    SetUpLitRing("lighting samples=40");
    ASSERT_TRUE(m_samples.IsInitialised());
    const NavWaypoint& wp = Waypoint(5);
    std::vector<const NavWaypointSHSample*> gathered;
    for (const NavWaypoint* w : {&wp, &Waypoint(4)})
        for (uint32_t k = 0; k < 40; ++k)
            gathered.push_back(&w->m_pSHSampleSet->m_aSHSamples.get()[k]);
    // The 80 pointers are cut to 64: all 40 of waypoint 5 and the first 24 of waypoint 4. Waypoint
    // 6, the one after, gets no place.
    gathered.resize(SHSampleManager::kMaxSamples);
    // A point high over the ring's centre is far from every sample, so no single one dominates and
    // a wrong choice of samples can show in the result.
    const KoVector3 at(0, 30, 0);
    KoSHSample expected, estimate;
    float particle = 0.0f, plant = 0.0f, estimated = 0.0f;
    NavWaypointSHSample::CreateByWightedAverage(gathered.data(), 64, at, expected, particle, plant);
    m_samples.CreateEstimateFromNearbySamples(&wp, at, estimate, &estimated);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(estimate.m_fCoeffs[c][k], expected.m_fCoeffs[c][k]);
    // Equality is exact because both averages add the same samples in the same order.
    EXPECT_EQ(estimated, particle);
}

TEST_F(SHSampleManagerTest, WithoutTheTracksColumnTheSamplesAreBoundButNotUsed)
{
    // The circuit's track is named "ring_easy", so this table has no column for it.
    TrackParamsTable params("another_easy");
    SetUpLitRing("lighting samples=1");
    EXPECT_FALSE(m_samples.IsInitialised());
    EXPECT_TRUE(Waypoint(0).m_pSHSampleSet);
    KoSHSample estimate = Marked();
    m_samples.CreateEstimateFromNearbySamples(&Waypoint(0), Waypoint(0).m_vPos.Get(), estimate);
    EXPECT_EQ(estimate.m_fCoeffs[0][0], 42.0f) << "outputs left as they were";
}

TEST_F(SHSampleManagerTest, SetsOfAnotherNavigationAreNotBound)
{
    TrackParamsTable params("ring_easy");
    // The samples of a track of 13 waypoints beside a track of 12.
    TrackFileOut other;
    other.file.AddChunk(ChunkId("SH01"), WriteLightingChunk(Sets(std::vector<size_t>(13, 1))), {});
    // Linked before the ring is set up, so the manager already holds these 13 sets when the
    // circuit tries to bind them to its 12 waypoints. The ring has no lighting of its own to
    // replace them.
    const LinkedFile samples(other.file.Bytes());
    SetUpLitRing("");
    ASSERT_NE(m_samples.GetData(), nullptr);
    EXPECT_FALSE(m_samples.IsInitialised());
    EXPECT_FALSE(Waypoint(0).m_pSHSampleSet);
    KoSHSample estimate = Marked();
    float particle = 5.0f;
    m_samples.CreateEstimateFromNearbySamples(&Waypoint(0), KoVector3(0, 0, 0), estimate, &particle);
    EXPECT_EQ(estimate.m_fCoeffs[0][0], 42.0f);
    EXPECT_EQ(particle, 5.0f);
    // `samples` is destroyed when the test body ends, before the fixture is torn down, so the
    // circuit is cleaned up here while the sample file is still linked.
    m_circuit->Cleanup(false);
}

TEST_F(SHSampleManagerTest, EmptySetsGiveAZeroEstimate)
{
    TrackParamsTable params("ring_easy");
    SetUpLitRing("lighting samples=0");
    ASSERT_TRUE(m_samples.IsInitialised());
    KoSHSample estimate = Marked();
    float particle = 5.0f;
    // Sets that are bound but empty still count as initialised, so the outputs are overwritten
    // with zeros, unlike the cases above where the manager is not initialised and leaves them
    // alone.
    m_samples.CreateEstimateFromNearbySamples(&Waypoint(0), KoVector3(0, 0, 0), estimate, &particle);
    ExpectUniform(estimate, 0.0f);
    EXPECT_EQ(particle, 0.0f);
}

TEST_F(SHSampleManagerTest, UnlinkingTheTrackLeavesNoData)
{
    TrackParamsTable params("ring_easy");
    SetUpLitRing("lighting samples=1");
    ASSERT_TRUE(m_samples.IsInitialised());
    // The circuit lets go of the track first; only then is the file unlinked, which is what takes
    // the data from the manager.
    m_circuit->Cleanup(false);
    m_track.reset();
    EXPECT_EQ(m_samples.GetData(), nullptr);
    EXPECT_FALSE(m_samples.IsInitialised());
}

} // namespace
