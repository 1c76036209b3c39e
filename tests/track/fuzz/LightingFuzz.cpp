// Feeds arbitrary bytes to the lighting samples' reader: an SH01 payload
// through its handler's check and link, then, when it linked, the binding
// to the sample disc's harbour navigation and estimates at its waypoints.
// The input is placed in a game-heap buffer as the loader places it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "ExcelTableWriter.h"
#include "NavBuilder.h"
#include "NavModel.h"
#include "TestPaths.h"
#include "TrackSource.h"
#include "engine/light/KoSHSample.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"
#include "track/vis/SHData_ViffLoader.h"
#include "track/vis/SHSampleManager.h"

using namespace Viff::NavData;

namespace {

constexpr size_t kMaxInput = 1 << 20;

// A copy of `bytes` in game memory, kept for the run.
char* Keep(const std::vector<uint8_t>& bytes)
{
    auto* p = static_cast<char*>(mem::memalign(64, static_cast<uint32_t>(bytes.size())));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// The harbour's navigation, fixed up once, and its set-up and track
// parameters, so that a chunk of the harbour's 36 sets binds and the
// manager answers estimates.
struct Harbour {
    Harbour()
    {
        std::ifstream in(std::string(KART_CONTENT_DIR) + "/tracks/harbour/harbour.track");
        std::stringstream text;
        text << in.rdbuf();
        TrackSource source;
        CentreLine road;
        NavModel model;
        std::string error;
        if (!source.Parse(text.str(), &error) || !road.Build(source, &error) ||
            !BuildNavModel(source, road, &model, &error))
            return;
        const std::vector<uint8_t> blob = WriteNavBlob(model);
        char* data = Keep(blob);
        static const NavigationDataLoader loader;
        loader.Link(data, static_cast<uint32_t>(blob.size()), nullptr, 0);
        nav = reinterpret_cast<Navigation*>(data);
        nav->FixupPointers();
        loader.Unlink(data, static_cast<uint32_t>(blob.size()));

        setup = new TrackSetup(Hash("harbour_easy"));
        setup->SetTrackName("harbour_easy");
        std::vector<uint8_t> table;
        WriteExcelTable({{"Easy", {{"harbour_easy", {Cell("Name", "harbour_easy"), Cell("PCRT_SH_LightMax", 200.0f)}}}}},
                        &table, &error);
        ExcelData& params = SetupManager::GetTrackParams();
        params.m_pBuffer = Keep(table);
        params.m_uBufferSize = static_cast<uint32_t>(table.size());
        params.FixupData();
    }

    Navigation* nav = nullptr;
    TrackSetup* setup = nullptr;
};

void Estimate(const Harbour& harbour)
{
    SHSampleManager& samples = *SHSampleManager::sm_pInstance;
    samples.Init(harbour.nav, harbour.setup);
    KoSHSample sample;
    float brightness = 0.0f, sum = 0.0f;
    for (uint32_t i = 0; i < harbour.nav->m_uiWaypoints; i += 5) {
        const NavWaypoint& wp = harbour.nav->m_aWaypoints.get()[i];
        samples.CreateEstimateFromNearbySamples(&wp, wp.m_vPos.Get(), sample, &brightness);
        samples.CreateEstimateFromNearbySamples(&wp, KoVector3(1e30f, -1e30f, 0.0f), sample);
        sum += sample.m_fCoeffs[0][0] + brightness;
    }
    volatile float sink = sum;
    (void)sink;
    // The sets go with the chunk.
    for (uint32_t i = 0; i < harbour.nav->m_uiWaypoints; ++i)
        harbour.nav->m_aWaypoints.get()[i].m_pSHSampleSet = nullptr;
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Harbour harbour;
    // The loader never hands an empty chunk on.
    if (size == 0 || size > kMaxInput || harbour.nav == nullptr)
        return 0;
    const auto bytes = static_cast<uint32_t>(size);
    // Exactly the input's size, so that a read past it meets the heap's
    // poisoned block tail.
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data, bytes);
    static const SHData_ViffLoader loader;
    loader.Link(buffer, bytes, nullptr, 0);
    if (SHSampleManager::sm_pInstance->GetData() == reinterpret_cast<SHSamplerData*>(buffer))
        Estimate(harbour);
    loader.Unlink(buffer, bytes);
    mem::free(buffer);
    return 0;
}
