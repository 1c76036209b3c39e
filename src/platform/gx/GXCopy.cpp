#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/ArenaPtr.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GXCommand.h"
#include "platform/gx/GXFrameBuffer.h"
#include "platform/gx/GXRenderer.h"
#include "platform/gx/GXTexFormat.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VIXfb.h"

// Copies out of the embedded frame buffer (GXFrameBuffer.h). Without a
// renderer nothing is rasterised, so what the buffer holds is what clearing
// copies left there; with one, the rectangle a copy or a peek reads is
// fetched from it first. A texture copy reads the buffer a line at a time
// and encodes each line in the destination's texel format; a row of tiles
// whose pixels all hold one clear (as in every frame that is not
// rasterised) is encoded once and repeated.

namespace {

using host_gx::Pixel;
using host_gx::Rect;

host_gx::CopyObserver s_copyObserver;

// The copy scale is kept as a 9-bit fixed-point step (256 / scale).
constexpr float kYScaleUnit = 256.0f;

uint32_t CopyLines(uint32_t sourceHeight, float yScale)
{
    if (yScale == 1.0f)
        return sourceHeight;
    const uint32_t step = FloatToU32(kYScaleUnit / yScale);
    return step == 0 ? sourceHeight : (sourceHeight - 1) * 256 / step + 1;
}

bool InsideEfb(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    return width <= GX_EFB_MAX_WIDTH && height <= GX_EFB_MAX_HEIGHT && left <= GX_EFB_MAX_WIDTH - width &&
           top <= GX_EFB_MAX_HEIGHT - height;
}

bool InsideEfb(const Rect& r) { return InsideEfb(r.left, r.top, r.width, r.height); }

// The clear colour as the buffer's pixel format stores it: without an alpha
// channel alpha reads as opaque; RGBA6 and RGB565 keep fewer bits.
uint32_t StoredColour(GXColor c, GXPixelFmt format)
{
    const auto keep = [](uint8_t v, uint32_t bits) {
        const uint32_t high = v >> (8 - bits);
        return (high << (8 - bits) | high >> (2 * bits - 8)) & 0xFF;
    };
    uint32_t r = c.r, g = c.g, b = c.b, a = 0xFF;
    if (format == GX_PF_RGBA6_Z24) {
        r = keep(c.r, 6), g = keep(c.g, 6), b = keep(c.b, 6), a = keep(c.a, 6);
    } else if (format == GX_PF_RGB565_Z16) {
        r = keep(c.r, 5), g = keep(c.g, 6), b = keep(c.b, 5);
    }
    return r << 24 | g << 16 | b << 8 | a;
}

// Whether the model holds every pixel the renderer has drawn.
constinit bool s_modelCurrent = true;
// The rectangle last fetched since the renderer last drew, and whether with
// its depth: copies of one frame one after another (the post effects take
// the frame whole and halved) read it back once. Clears keep it, as they
// clear the model and the renderer alike.
constinit Rect s_fetched{};
constinit bool s_fetchedDepth = false;

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width && inner.top + inner.height <= outer.top + outer.height;
}

// Brings the rectangle of the model up to date with what the renderer drew:
// its colour, and its depth when `depth` (reading depth back costs as much
// again, and only depth copies and peeks need it).
void Fetch(const Rect& r, bool depth)
{
    host_gx::Renderer* renderer = host_gx::GetRenderer();
    if (renderer == nullptr || s_modelCurrent || r.width == 0 || r.height == 0)
        return;
    if (Contains(s_fetched, r) && (s_fetchedDepth || !depth))
        return;
    uint32_t* colourAt = nullptr;
    uint32_t* depthAt = nullptr;
    host_gx::efb::OpenToOverwrite(r, &colourAt, &depthAt, true, depth);
    renderer->ReadPixels(r, colourAt, depth ? depthAt : nullptr, GX_EFB_MAX_WIDTH);
    s_fetched = r;
    s_fetchedDepth = depth;
}

void FetchAll()
{
    Fetch({0, 0, GX_EFB_MAX_WIDTH, GX_EFB_MAX_HEIGHT}, true);
    s_modelCurrent = true;
}

bool DepthFormat(uint32_t format) { return (format & 0x10) != 0; }

void Clear(const Rect& r)
{
    const host_gx::State& s = host_gx::LiveView();
    const uint32_t colour = StoredColour(s.copyClearColour, s.pixelFormat);
    if (host_gx::Renderer* renderer = host_gx::GetRenderer(); renderer != nullptr) {
        if (host_gx::FrameRasterised())
            renderer->Clear(r, colour, s.copyClearZ);
        else
            host_gx::unseen::KeepClear(r, colour, s.copyClearZ);
    }
    host_gx::efb::Clear(r, colour, s.copyClearZ);
}

// Each channel's (sum + 2) / 4 of four colours, two channels at a time in
// 16-bit lanes: four bytes sum to at most 1,020, and the shift's spill from
// one lane into the other falls outside the mask.
uint32_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    constexpr uint32_t kLanes = 0x00FF00FF;
    const uint32_t even = 0x00020002 + (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
    const uint32_t odd =
        0x00020002 + ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
    return ((odd >> 2) & kLanes) << 8 | ((even >> 2) & kLanes);
}

// The first texels of a box-filtered line, four at a time while their eight
// columns lie inside the line, where the processor has 256-bit integer
// vectors: the same sums as Average, in 16-bit lanes. Returns the texels
// done.
[[gnu::target("avx2")]] uint32_t AverageFoursWide(const uint32_t* upper, const uint32_t* lower, uint32_t n,
                                                  uint32_t count, Pixel* texels)
{
    uint32_t x = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i two = _mm256_set1_epi16(2);
    for (; 2 * x + 8 <= n && x + 4 <= count; x += 4) {
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 2 * x));
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 2 * x));
        // In each half: columns 0 and 1 (its first texel) in `first`, 2 and 3 in `second`.
        const __m256i first = _mm256_add_epi16(_mm256_unpacklo_epi8(u, zero), _mm256_unpacklo_epi8(l, zero));
        const __m256i second = _mm256_add_epi16(_mm256_unpackhi_epi8(u, zero), _mm256_unpackhi_epi8(l, zero));
        const __m256i sums = _mm256_unpacklo_epi64(_mm256_add_epi16(first, _mm256_srli_si256(first, 8)),
                                                   _mm256_add_epi16(second, _mm256_srli_si256(second, 8)));
        const __m256i averages = _mm256_srli_epi16(_mm256_add_epi16(sums, two), 2);
        const __m256i packed = _mm256_packus_epi16(averages, averages);
        // Each half's two texels, the four in order, each beside a zero depth.
        const __m128i colours = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0 | 2 << 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + x), _mm_unpacklo_epi32(colours, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + x + 2), _mm_unpackhi_epi32(colours, _mm_setzero_si128()));
    }
    return x;
}

uint32_t AverageFoursNarrow(const uint32_t*, const uint32_t*, uint32_t, uint32_t, Pixel*) { return 0; }

// Chosen while statics are set up, which may come before the run-time
// library has read the processor's features.
uint32_t (*const AverageFours)(const uint32_t*, const uint32_t*, uint32_t, uint32_t, Pixel*) =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) ? AverageFoursWide : AverageFoursNarrow;

// Texels 0 .. count - 1 of a box-filtered line from the colours of the two
// source lines under it, `n` pixels each; `pair` gives the two columns under
// a texel. Two texels at a time while their four columns lie inside the
// line: the same sums as Average, in 16-bit lanes.
template <typename Pair>
void AverageLine(const uint32_t* upper, const uint32_t* lower, uint32_t n, uint32_t count, Pair pair, Pixel* texels)
{
    uint32_t x = AverageFours(upper, lower, n, count, texels);
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    for (; 2 * x + 4 <= n && x + 2 <= count; x += 2) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * x));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * x));
        // Columns 0 and 1 (texel x) in the low half, 2 and 3 in the high.
        const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
        const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
        const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(first, _mm_srli_si128(first, 8)),
                                                _mm_add_epi16(second, _mm_srli_si128(second, 8)));
        const __m128i averages = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
        // Both texels beside a zero depth.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + x),
                         _mm_unpacklo_epi32(_mm_packus_epi16(averages, averages), zero));
    }
    for (; x < count; ++x) {
        const auto [left, right] = pair(x);
        texels[x] = {Average(upper[left], upper[right], lower[left], lower[right]), 0};
    }
}

// Each colour as a pixel beside a zero depth, four at a time.
void WidenColours(const uint32_t* colours, uint32_t n, Pixel* texels)
{
    uint32_t x = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + x), _mm_unpacklo_epi32(four, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + x + 2), _mm_unpackhi_epi32(four, zero));
    }
    for (; x < n; ++x)
        texels[x] = {colours[x], 0};
}

// Line y of the copy of `source`, `count` texels: the pixels under it, or
// with the box filter the averages of the 2 x 2 pixels under each texel;
// coordinates past the source repeat its last row or column. Depth is
// averaged only when `depth`: colour formats leave it unread.
void SampleLine(const Rect& source, bool box, bool depth, uint32_t y, uint32_t count, Pixel* texels)
{
    const auto row = [&source](uint32_t sy) { return source.top + (sy < source.height ? sy : source.height - 1); };
    const uint32_t last = source.width - 1;
    if (!box) {
        const uint32_t n = count < source.width ? count : source.width;
        // A rasterised frame's colours are taken where they lie, without
        // the depth that colour formats leave unread.
        if (const uint32_t* colours = depth ? nullptr : host_gx::efb::ColourRow(source.left, row(y), n))
            WidenColours(colours, n, texels);
        else
            host_gx::efb::ReadRow(source.left, row(y), n, texels);
        for (uint32_t x = n; x < count; ++x)
            texels[x] = texels[n - 1];
        return;
    }
    const uint32_t n = 2 * count < source.width ? 2 * count : source.width;
    const auto pair = [last](uint32_t x) {
        return std::pair{2 * x < last ? 2 * x : last, 2 * x + 1 < last ? 2 * x + 1 : last};
    };
    // A rasterised frame's colours are averaged where they lie.
    const uint32_t* upperColours = depth ? nullptr : host_gx::efb::ColourRow(source.left, row(2 * y), n);
    const uint32_t* lowerColours =
        upperColours == nullptr ? nullptr : host_gx::efb::ColourRow(source.left, row(2 * y + 1), n);
    if (lowerColours != nullptr) {
        AverageLine(upperColours, lowerColours, n, count, pair, texels);
        return;
    }
    Pixel upper[GX_EFB_MAX_WIDTH];
    Pixel lower[GX_EFB_MAX_WIDTH];
    host_gx::efb::ReadRow(source.left, row(2 * y), n, upper);
    host_gx::efb::ReadRow(source.left, row(2 * y + 1), n, lower);
    for (uint32_t x = 0; x < count; ++x) {
        const auto [left, right] = pair(x);
        texels[x] = {Average(upper[left].rgba, upper[right].rgba, lower[left].rgba, lower[right].rgba),
                     (upper[left].z + upper[right].z + lower[left].z + lower[right].z + 2) / 4};
    }
}

// Fills tiles 1 .. count - 1 from `tiles` with copies of tile 0, in
// copies that double in length.
void RepeatTile(uint8_t* tiles, size_t tileBytes, uint32_t count)
{
    const size_t bytes = tileBytes * count;
    for (size_t done = tileBytes; done < bytes; done *= 2)
        std::memcpy(tiles + done, tiles, std::min(done, bytes - done));
}

// The source rows under the copy's lines `first` .. `first + count - 1`,
// as SampleLine reads them.
Rect SourceOfLines(const Rect& source, bool box, uint32_t first, uint32_t count)
{
    const auto row = [&source](uint32_t sy) { return sy < source.height ? sy : source.height - 1; };
    const uint32_t top = row(box ? 2 * first : first);
    const uint32_t bottom = row(box ? 2 * (first + count) - 1 : first + count - 1);
    return {source.left, source.top + top, source.width, bottom - top + 1};
}

// Gamma applied by a display copy, as a table over the 256 levels.
void GammaTable(GXGamma gamma, uint8_t (&table)[256])
{
    const float exponent = gamma == GX_GM_1_7 ? 1.0f / 1.7f : gamma == GX_GM_2_2 ? 1.0f / 2.2f : 1.0f;
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(FloatToU32(std::pow(static_cast<float>(i) / 255.0f, exponent) * 255.0f + 0.5f));
}

// Writes the display copy's lines into the external frame buffer at `dest`:
// each written line takes the source line its scale lands on.
void WriteDisplayCopy(const host_gx::State& s, uint8_t* dest, uint32_t lines)
{
    const Rect& source = s.copySource;
    uint8_t gamma[256];
    GammaTable(s.copyGamma, gamma);
    const uint32_t step = s.copyYScale == 1.0f ? 256 : FloatToU32(kYScaleUnit / s.copyYScale);
    const bool linear = s.copyGamma == GX_GM_1_0;
    Pixel pixels[GX_EFB_MAX_WIDTH];
    uint32_t line[GX_EFB_MAX_WIDTH];
    for (uint32_t y = 0; y < lines; ++y) {
        const uint32_t sy = source.top + (y * step / 256 < source.height ? y * step / 256 : source.height - 1);
        // A rasterised frame's lines are read where they lie.
        const uint32_t* colours = host_gx::efb::ColourRow(source.left, sy, source.width);
        if (colours == nullptr) {
            host_gx::efb::ReadRow(source.left, sy, source.width, pixels);
            for (uint32_t x = 0; x < source.width; ++x)
                line[x] = pixels[x].rgba;
            colours = line;
        }
        if (!linear) {
            for (uint32_t x = 0; x < source.width; ++x) {
                const uint32_t p = colours[x];
                line[x] = uint32_t{gamma[p >> 24]} << 24 | uint32_t{gamma[(p >> 16) & 0xFF]} << 16 |
                          uint32_t{gamma[(p >> 8) & 0xFF]} << 8 | (p & 0xFF);
            }
            colours = line;
        }
        host_vi::XfbEncodeLine(colours, source.width,
                               dest + std::size_t{y} * s.copyDestWidth * host_vi::kXfbPixelBytes);
    }
}

} // namespace

namespace host_gx {

void FrameBufferDrawn()
{
    s_modelCurrent = false;
    s_fetched = {};
}

void SetCopyObserver(const CopyObserver& observer) { s_copyObserver = observer; }

} // namespace host_gx

void GXSetCopyClear(GXColor colour, uint32_t z)
{
    OS_ASSERT(z <= GX_MAX_Z24);
    if (!host_gx::NotRecording())
        return;
    host_gx::Live().copyClearColour = colour;
    host_gx::Live().copyClearZ = z & GX_MAX_Z24;
}

void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vFilter[7])
{
    if (!host_gx::NotRecording())
        return;
    host_gx::State& s = host_gx::Live();
    s.copyAntiAlias = aa != GX_FALSE;
    if (aa != GX_FALSE) {
        OS_ASSERT(samplePattern != nullptr);
        std::memcpy(s.copySamplePattern, samplePattern, sizeof s.copySamplePattern);
    } else {
        std::memset(s.copySamplePattern, 6, sizeof s.copySamplePattern);
    }
    s.copyVerticalFilter = vf != GX_FALSE;
    if (vf != GX_FALSE) {
        OS_ASSERT(vFilter != nullptr);
        std::memcpy(s.copyVFilter, vFilter, sizeof s.copyVFilter);
    } else {
        // A single tap of full weight: lines pass unchanged.
        constexpr uint8_t kPass[7] = {0, 0, 21, 22, 21, 0, 0};
        std::memcpy(s.copyVFilter, kPass, sizeof s.copyVFilter);
    }
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    OS_ASSERT(InsideEfb(left, top, width, height));
    if (host_gx::NotRecording() && InsideEfb(left, top, width, height))
        host_gx::Live().copySource = {left, top, width, height};
}

void GXSetDispCopyDst(uint16_t width, uint16_t height)
{
    // The external buffer's lines are whole 16-pixel units.
    OS_ASSERT((width & 15) == 0);
    if (!host_gx::NotRecording())
        return;
    host_gx::Live().copyDestWidth = width;
    host_gx::Live().copyDestHeight = height;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    OS_ASSERT(efbHeight > 0 && xfbHeight > 0);
    // The stored step rounds the scale, so look for the largest scale whose
    // copy still fits in xfbHeight lines, starting from the plain ratio.
    float scale = static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
    if (scale <= 1.0f)
        return 1.0f;
    while (CopyLines(efbHeight, scale) > xfbHeight)
        scale = kYScaleUnit / static_cast<float>(FloatToU32(kYScaleUnit / scale) + 1);
    return scale;
}

uint32_t GXSetDispCopyYScale(float yScale)
{
    OS_ASSERT(yScale >= 1.0f && yScale <= kYScaleUnit);
    if (host_gx::NotRecording())
        host_gx::Live().copyYScale = yScale;
    return CopyLines(host_gx::LiveView().copySource.height, yScale);
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    OS_ASSERT(gamma <= GX_GM_2_2);
    if (host_gx::NotRecording() && gamma <= GX_GM_2_2)
        host_gx::Live().copyGamma = gamma;
}

void GXCopyDisp(void* dest, GXBool clear)
{
    const host_gx::State& s = host_gx::LiveView();
    OS_ASSERT(dest != nullptr && (reinterpret_cast<uintptr_t>(dest) & 31) == 0);
    OS_ASSERT(s.copySource.width <= s.copyDestWidth);
    if (!host_gx::NotRecording())
        return;
    const uint32_t lines = CopyLines(s.copySource.height, s.copyYScale);
    host_gx::Stats& stats = host_gx::MutableStats();
    ++stats.copies;
    stats.lastCopy = {dest, s.copySource, s.copyDestWidth, lines, clear != GX_FALSE};
    // Only a renderer gives the frame pixels worth showing, and only when it
    // drew them.
    if (host_gx::GetRenderer() != nullptr && host_gx::FrameRasterised()) {
        Fetch(s.copySource, false);
        WriteDisplayCopy(s, static_cast<uint8_t*>(dest), lines);
    }
    if (s_copyObserver.display != nullptr)
        s_copyObserver.display(stats.lastCopy);
    if (clear != GX_FALSE)
        Clear(s.copySource);
    host_gx::unseen::DisplayCopied();
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    const bool valid = width > 0 && height > 0 && InsideEfb(left, top, width, height);
    OS_ASSERT(valid);
    if (host_gx::NotRecording() && valid)
        host_gx::Live().texCopySource = {left, top, width, height};
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap)
{
    const host_gx::TexFormat* f = host_gx::TexFormatOf(format);
    const bool valid = f != nullptr && f->encodeLine != nullptr && width > 0 && width <= 1024 && height > 0 && height <= 1024;
    OS_ASSERT(valid);
    if (!host_gx::NotRecording() || !valid)
        return;
    host_gx::State& s = host_gx::Live();
    s.texCopyWidth = width;
    s.texCopyHeight = height;
    s.texCopyFormat = format;
    s.texCopyMipmap = mipmap != GX_FALSE;
}

void GXCopyTex(void* dest, GXBool clear)
{
    const host_gx::State& s = host_gx::LiveView();
    const Rect& source = s.texCopySource;
    const host_gx::TexFormat* f = host_gx::TexFormatOf(s.texCopyFormat);
    const bool box = s.texCopyMipmap;
    // The copy's size: the source, halved by the box filter.
    const uint32_t width = box ? (source.width + 1) / 2 : source.width;
    const uint32_t height = box ? (source.height + 1) / 2 : source.height;
    const bool valid = host_gx::NotRecording() && dest != nullptr && (reinterpret_cast<uintptr_t>(dest) & 31) == 0 &&
                       f != nullptr && f->encodeLine != nullptr && width > 0 && height > 0 && InsideEfb(source) &&
                       width <= s.texCopyWidth && height <= s.texCopyHeight;
    OS_ASSERT(valid);
    if (!valid)
        return;

    const uint32_t tilesX = host_gx::TileCount(width, f->tileWidth);
    const uint32_t tilesY = host_gx::TileCount(height, f->tileHeight);
    const uint32_t stride = host_gx::TileCount(s.texCopyWidth, f->tileWidth);
    auto* out = static_cast<uint8_t*>(dest);
    const bool depth = DepthFormat(s.texCopyFormat);
    const uint32_t bytes = ((tilesY - 1) * stride + tilesX) * f->tileBytes;
    host_gx::unseen::HandOver(source, ToArenaAddress(dest), bytes);
    Fetch(source, depth);
    // Whole tiles: a destination is at most 1024 texels wide.
    Pixel texels[1024 + 8];
    // The last band that was one clear's pixel, and that pixel. A copy of
    // a frame that was not rasterised is one clear's pixel throughout:
    // asked once, its bands need not be asked one by one.
    const uint8_t* uniformBand = nullptr;
    Pixel uniformFill{};
    Pixel wholeFill{};
    const bool whole = host_gx::efb::Uniform(SourceOfLines(source, box, 0, tilesY * f->tileHeight), &wholeFill);
    for (uint32_t ty = 0; ty < tilesY; ++ty) {
        uint8_t* band = out + ty * stride * f->tileBytes;
        Pixel fill = wholeFill;
        if (whole || host_gx::efb::Uniform(SourceOfLines(source, box, ty * f->tileHeight, f->tileHeight), &fill)) {
            // Every texel of the band is that pixel (four equal pixels average
            // to it), so its tiles are alike: one is encoded and repeated, or
            // the band before is repeated when it holds the same pixel.
            if (uniformBand != nullptr && fill.rgba == uniformFill.rgba && fill.z == uniformFill.z) {
                std::memcpy(band, uniformBand, tilesX * f->tileBytes);
            } else {
                std::fill_n(texels, f->tileWidth, fill);
                for (uint32_t line = 0; line < f->tileHeight; ++line)
                    f->encodeLine(texels, 1, line, band);
                RepeatTile(band, f->tileBytes, tilesX);
            }
            uniformBand = band;
            uniformFill = fill;
            continue;
        }
        for (uint32_t line = 0; line < f->tileHeight; ++line) {
            SampleLine(source, box, depth, ty * f->tileHeight + line, tilesX * f->tileWidth, texels);
            f->encodeLine(texels, tilesX, line, band);
        }
    }

    host_gx::Stats& stats = host_gx::MutableStats();
    ++stats.texCopies;
    stats.lastTexCopy = {dest, source, s.texCopyFormat, bytes, clear != GX_FALSE};
    if (host_gx::Renderer* renderer = host_gx::GetRenderer(); renderer != nullptr)
        renderer->TextureCopied(ToArenaAddress(dest), bytes, source, s.texCopyFormat, box, s.texCopyWidth,
                                s.texCopyHeight);
    if (s_copyObserver.texture != nullptr)
        s_copyObserver.texture(stats.lastTexCopy);
    if (clear != GX_FALSE)
        Clear(source);
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* colour)
{
    OS_ASSERT(x < GX_EFB_MAX_WIDTH && y < GX_EFB_MAX_HEIGHT);
    if (x >= GX_EFB_MAX_WIDTH || y >= GX_EFB_MAX_HEIGHT)
        return;
    host_gx::unseen::HandOverAll();
    FetchAll();
    const uint32_t rgba = host_gx::efb::Read(x, y).rgba;
    uint32_t alpha = rgba & 0xFF;
    const uint8_t read = host_gx::LiveView().poke.alphaRead;
    if (read == GX_READ_00)
        alpha = 0;
    else if (read == GX_READ_FF)
        alpha = 0xFF;
    *colour = alpha << 24 | rgba >> 8;
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z)
{
    OS_ASSERT(x < GX_EFB_MAX_WIDTH && y < GX_EFB_MAX_HEIGHT);
    if (x >= GX_EFB_MAX_WIDTH || y >= GX_EFB_MAX_HEIGHT)
        return;
    host_gx::unseen::HandOverAll();
    FetchAll();
    *z = host_gx::efb::Read(x, y).z;
}
