/*
 * Turns recorded CPU and GPU time markers into coloured bars on a time axis. The layout functions
 * work out plain shapes from the markers, the frame times and the race figures, and hand them to a
 * TimingBarShapes, so they touch no graphics state. ChipShapes is the receiver that draws, and it
 * relies on SetBarState having set the projection, blending and vertex format first.
 * DrawTimingBars joins the two: state, then layout, which finishes with the warning bar when there
 * are GPU markers.
 */
#include "app/display/WiiTimingBars.h"

#include <array>
#include <iterator>

#include "app/display/WiiDisplay.h"
#include "app/screenshot/WiiHiResScreenShots.h"
#include "app/WiiStartUp.h"
#include "camera/KoCameraManager.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiFrameState.h"
#include "engine/state/WiiPerfMarkers.h"
#include "platform/gx/GX.h"
#include "platform/os/OSClock.h"
#include "race/manager/RaceManager.h"

bool ShowTimingBars = true;
int32_t numFrames = 1;
float racerDelayScale4p = 0.015f;

namespace {

constexpr float kPixelsPerField = 200.0f;
constexpr float kRowHeight = 4.0f;
// Rows are four pixels high, which leaves a gap of two between them.
constexpr float kRowStep = 6.0f;

// One sub-segment kind of a counter row: the counter shown on one side (the
// other side's counter is kNone), and its colour.
struct TimingBarMetrics {
    uint32_t perf0;
    uint32_t perf1;
    GXColor color;
};

// Marks the unused side of an entry; the lookup and the layout both test perf1 against it to
// decide which counter the entry shows.
constexpr uint32_t kNone = 0xFFFFFFFF;

constexpr TimingBarMetrics s_DisplayMetrics0[] = {{GX_PERF0_XF_WAIT_IN, kNone, {255, 0, 0, 200}},
                                                  {GX_PERF0_XF_WAIT_OUT, kNone, {0, 255, 0, 200}}};
constexpr TimingBarMetrics s_DisplayMetrics0a[] = {{GX_PERF0_XF_LIT_CLKS, kNone, {255, 255, 255, 200}}};
constexpr TimingBarMetrics s_DisplayMetrics1[] = {{GX_PERF0_XF_REGRD_CLKS, kNone, {255, 255, 255, 200}},
                                                  {GX_PERF0_CLIP_CLKS, kNone, {255, 0, 255, 200}},
                                                  {GX_PERF0_XF_REGLD_CLKS, kNone, {0, 0, 255, 200}}};
constexpr TimingBarMetrics s_DisplayMetrics2[] = {{kNone, GX_PERF1_TX_IDLE, {255, 255, 255, 200}},
                                                  {kNone, GX_PERF1_TX_REGS, {0, 0, 255, 200}},
                                                  {kNone, GX_PERF1_TX_MEMSTALL, {255, 0, 0, 200}}};
constexpr TimingBarMetrics s_DisplayMetrics3[] = {{GX_PERF0_XF_BOT_CLKS, kNone, {0, 255, 0, 200}}};

// Width of the lookup table below; Row refuses at compile time a list that would not fit.
constexpr uint32_t kMaxRowEntries = 3;

struct CounterRow {
    const TimingBarMetrics* entries;
    uint32_t count;
};

template <size_t N>
constexpr CounterRow Row(const TimingBarMetrics (&entries)[N])
{
    static_assert(N <= kMaxRowEntries);
    return {entries, N};
}

// The order here is the order of the rows on screen, from the top down.
constexpr CounterRow kCounterRows[] = {Row(s_DisplayMetrics0), Row(s_DisplayMetrics0a), Row(s_DisplayMetrics1),
                                       Row(s_DisplayMetrics2), Row(s_DisplayMetrics3)};

// A tick difference in fields, through whole microseconds.
float Fields(uint32_t ticks, float fieldsPerSecond)
{
    // The product is widened to 64 bits because eight times a large tick count would overflow 32.
    // As an example, 20000 microseconds at 60 fields per second come to 1.2 fields.
    const uint64_t microseconds = uint64_t{ticks} * 8 / (OS_TIMER_CLOCK / 125000);
    return static_cast<float>(microseconds) * fieldsPerSecond / 1000000.0f;
}

// The first configuration that counts the entry's counter, or -1.
int32_t ConfigurationOf(const TimingBarMetrics& entry)
{
    for (int32_t c = 0; c < kNumPerfCounters; ++c) {
        const PerfCounter& counter = s_perfCounters[c];
        if (entry.perf1 == kNone ? counter.perf0 == entry.perf0 : counter.perf1 == entry.perf1)
            return c;
    }
    return -1;
}

// ConfigurationOf for each entry of kCounterRows, looked up once: the
// configurations are fixed, and each frame lays out every row of every marker.
using RowConfigurations = std::array<std::array<int32_t, kMaxRowEntries>, std::size(kCounterRows)>;

const RowConfigurations& Configurations()
{
    // Built on the first call. Slots past a row's count stay 0, which is a valid configuration
    // number, so readers must stop at the count.
    static const RowConfigurations table = [] {
        RowConfigurations rows{};
        for (uint32_t k = 0; k < std::size(kCounterRows); ++k) {
            for (uint32_t i = 0; i < kCounterRows[k].count; ++i)
                rows[k][i] = ConfigurationOf(kCounterRows[k].entries[i]);
        }
        return rows;
    }();
    return table;
}

// Splits one GPU interval, whose bar starts at x and is `length` pixels long, into the rows
// beneath it. Segments of a row are laid end to end, each starting where the last one drawn
// stopped.
void LayOutCounterRows(const GPUPerfRec& marker, float x, float y, float length, TimingBarShapes& shapes)
{
    const RowConfigurations& configurations = Configurations();
    for (uint32_t k = 0; k < std::size(kCounterRows); ++k) {
        const float rowY = y + kRowStep * static_cast<float>(k + 1);
        float sx = x;
        for (uint32_t i = 0; i < kCounterRows[k].count; ++i) {
            const TimingBarMetrics& entry = kCounterRows[k].entries[i];
            const int32_t c = configurations[k][i];
            if (c < 0)
                continue;
            const PerfResults& results = marker.Metrics[c];
            // The entry's own counter is the value, and the other counter of the same
            // configuration serves as the total. A value of 300 against a total of 1200 fills 25
            // pixels of a 100-pixel bar.
            const uint32_t value = entry.perf1 == kNone ? results.perf0 : results.perf1;
            const uint32_t total = entry.perf1 == kNone ? results.perf1 : results.perf0;
            // A zero total must be skipped before the division below.
            if (value == 0 || total == 0)
                continue;
            const float ex = sx + length * static_cast<float>(value) / static_cast<float>(total);
            // A segment that does not reach the next whole pixel is dropped, and sx stays put, so
            // the following segment starts in its place.
            if (static_cast<int32_t>(ex) == static_cast<int32_t>(sx))
                continue;
            shapes.Quad(sx, rowY, ex, rowY + kRowHeight, entry.color);
            sx = ex;
        }
    }
}

// Without a race manager, running stays false, and that alone suppresses the warning bar.
TimingBarRace CurrentRace()
{
    TimingBarRace race;
    if (const RaceManager* manager = RaceManager::s_pInstance; manager != nullptr) {
        race.running = true;
        race.activeRacers = manager->GetNumActiveRacers();
    }
    race.views = KoCameraManager::ms_uNumViews;
    return race;
}

float FieldsPerSecond() { return WiiIsPal() ? 50.0f : 60.0f; }

// Draws through the chip: flat quads and lines in the material colour.
class ChipShapes : public TimingBarShapes {
public:
    void Quad(float left, float top, float right, float bottom, GXColor colour) override
    {
        constexpr float kDepth = 0.99f;
        GXSetChanMatColor(GX_COLOR0A0, colour);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(left, top, kDepth);
        GXPosition3f32(right, top, kDepth);
        GXPosition3f32(right, bottom, kDepth);
        GXPosition3f32(left, bottom, kDepth);
        GXEnd();
    }

    void FieldLine(float x, float top, float bottom, GXColor colour) override
    {
        // Line widths are in sixths of a pixel: 20 is a little over three pixels, and the 6
        // afterwards sets one pixel again.
        GXSetLineWidth(20, 0);
        GXSetChanMatColor(GX_COLOR0A0, colour);
        GXBegin(GX_LINES, GX_VTXFMT0, 2);
        GXPosition3f32(x, top, 1.0f);
        GXPosition3f32(x, bottom, 1.0f);
        GXEnd();
        GXSetLineWidth(6, 0);
    }
};

void SetBarState()
{
    RVL_SetZModeCached(true, GX_ALWAYS, true);
    // The rectangle's right and bottom are inclusive, hence the added 1: 0 to 639 is 640 pixels.
    GXSetScissor(static_cast<uint32_t>(frameRect.left), static_cast<uint32_t>(frameRect.top),
                 static_cast<uint32_t>(frameRect.right - frameRect.left + 1),
                 static_cast<uint32_t>(frameRect.bottom - frameRect.top + 1));
    const float w = static_cast<float>(frameRect.right - frameRect.left + 1);
    const float h = static_cast<float>(frameRect.bottom - frameRect.top + 1);
    Mtx44 projection;
    // One unit is 20 pixels, so a 640 x 480 frame spans -16 to 16 and -12 to 12. The top is given
    // the negative value, which makes y grow downwards as in pixel coordinates.
    C_MTXOrtho(projection, -h / 40.0f, h / 40.0f, -w / 40.0f, w / 40.0f, 27.0f, 1000000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    // The projection was loaded directly, so the record of the current one no longer matches and
    // is marked unknown.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    // Pixels of a 640 x 480 frame onto that projection, far out in depth.
    const Mtx pixels = {{0.05f, 0.0f, 0.0f, -16.0f}, {0.0f, 0.05f, 0.0f, -12.0f}, {0.0f, 0.0f, 0.05f, -100000.0f}};
    // Pixel 0 maps to 0.05 * 0 - 16 = -16 and pixel 640 to 16, the two edges of the projection.
    // The depth of about -100000 lies between its near and far planes.
    GXLoadPosMtxImm(pixels, GX_PNMTX0);
    GXLoadNrmMtxImm(pixels, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    RVL_SetFlatColourDrawing();
    DispEnvSetAlphaTest(7, 0, 0, 7, 0);
    RVL_SetPixelBlendModeCached(0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
}

} // namespace

void LayOutTimingBars(int frameTicks, float fieldsPerSecond, const TimingBarRace& race, TimingBarShapes& shapes)
{
    if (WiiHiResScreenShots::ms_Phase > 0)
        return;
    const float left = static_cast<float>(frameRect.left);
    const float bottom = static_cast<float>(frameRect.bottom);
    // Whole fields in the frame. With 1.2 fields and the frame's left at 0, n is 1, the backdrop
    // runs from 20 to 420, and numFrames becomes 420 / 200 = 2, with lines at 20 and 220.
    const auto n = static_cast<int32_t>(Fields(static_cast<uint32_t>(frameTicks), fieldsPerSecond));
    const float x0 = left + 20.0f;
    const float right = x0 + kPixelsPerField * static_cast<float>(n + 1);
    shapes.Quad(x0, bottom - 40.0f, right, bottom + 4.0f, GXColor{0, 0, 0, 100});
    numFrames = static_cast<int32_t>(right / kPixelsPerField);
    for (int32_t i = 0; i < numFrames; ++i)
        shapes.FieldLine(x0 + kPixelsPerField * static_cast<float>(i), bottom - 42.0f, bottom + 6.0f,
                         GXColor{255, 255, 255, 100});

    // Markers are kept in two sets chosen by the counter's lowest bit; this takes the set the
    // current frame is not using. For counter 7 it is set 0.
    const int32_t b = (FrameCounter ^ 1) & 1;
    // One step above the first row, because each row adds the step before it draws. Without CPU
    // markers the GPU row moves up into their place.
    float y = bottom - 44.0f;
    if (CPUPerfCount[b] > 0) {
        y += kRowStep;
        float x = x0;
        uint32_t t = g_lastFrameStartTime;
        for (int32_t i = 0; i < CPUPerfCount[b]; ++i) {
            const CPUPerfRec& marker = CPUPerfs[b][i];
            // A bar covers the time from the previous marker, or from the frame's start, to this
            // one. The unsigned difference stays right when the tick counter wraps.
            const float length = kPixelsPerField * Fields(marker.time - t, fieldsPerSecond);
            shapes.Quad(x, y, x + length, y + kRowHeight, marker.color);
            x += length;
            t = marker.time;
        }
    }
    if (GPUPerfCount[b] <= 0)
        return;
    y += kRowStep;
    float x = x0;
    uint32_t t = g_lastFrameStartTime;
    for (int32_t i = 0; i < GPUPerfCount[b]; ++i) {
        const GPUPerfRec& marker = GPUPerfs[b][i];
        // A zero time would give a huge unsigned difference. As t is left alone, the next timed
        // marker's bar covers this interval too.
        if (marker.time == 0)
            continue;
        const float length = kPixelsPerField * Fields(marker.time - t, fieldsPerSecond);
        shapes.Quad(x, y, x + length, y + kRowHeight, marker.color);
        LayOutCounterRows(marker, x, y, length, shapes);
        x += length;
        t = marker.time;
    }
    LayOutTotalGPUWarningBar(fieldsPerSecond, t, race, shapes);
}

void LayOutTotalGPUWarningBar(float fieldsPerSecond, uint32_t lastGpuTick, const TimingBarRace& race,
                              TimingBarShapes& shapes)
{
    if (!race.running || RenderCircuitWiiMarker < 0)
        return;
    // Zero when every GPU marker was skipped, as the caller then passes the frame's start itself.
    const auto d = static_cast<int32_t>(lastGpuTick - g_lastFrameStartTime);
    if (d <= 0)
        return;
    float fields = Fields(static_cast<uint32_t>(d), fieldsPerSecond);
    // Racers short of eight are charged as extra load. With five racers and one view, 1.6 measured
    // fields gain 3 * 0.055 and become 1.765, which is orange; with four views the addition is 3 *
    // 4 * 0.015 = 0.18.
    const float missing = 8.0f - static_cast<float>(race.activeRacers);
    if (race.views == 1)
        fields += 0.055f * missing;
    else
        fields += missing * static_cast<float>(race.views) * racerDelayScale4p;
    GXColor colour{0, 255, 0, 128};
    if (fields > 2.0f)
        colour = {255, 0, 0, 128};
    else if (fields > 1.75f)
        colour = {255, 128, 0, 128};
    // Just above the bars at the bottom: at the top it would cover the race
    // HUD's lap plate.
    const float left = static_cast<float>(frameRect.left) + 20.0f;
    const float bottom = static_cast<float>(frameRect.bottom);
    // It shares the left edge and scale of the timing bars, so the two-field limit falls 400
    // pixels along.
    shapes.Quad(left, bottom - 62.0f, left + kPixelsPerField * fields, bottom - 46.0f, colour);
}

void DrawTimingBars(int frameTicks)
{
    // The bars are for the chip alone.
    if (WiiHiResScreenShots::ms_Phase > 0 || !GXDrawsRead())
        return;
    SetBarState();
    ChipShapes chip;
    LayOutTimingBars(frameTicks, FieldsPerSecond(), CurrentRace(), chip);
}

// Sets no drawing state of its own: the coordinates are right only while the state from
// SetBarState holds.
void DrawTotalGPUWarningBar(float fieldsPerSecond, uint32_t lastGpuTick)
{
    ChipShapes chip;
    LayOutTotalGPUWarningBar(fieldsPerSecond, lastGpuTick, CurrentRace(), chip);
}
