/*
 * Turns texture objects into OpenGL textures and samplers and keeps both in maps under packed
 * 64-bit keys. Get finds or makes an entry and, while its `checked` flag is clear, hands it to
 * Upload, which fingerprints the texels in memory and decodes them only when the entry has no
 * texture or the fingerprint differs. MemoryWritten and Invalidated clear that flag rather than
 * decode, so the cost falls on textures that are used again. Copied fills an entry straight from
 * another texture instead. A context must be current wherever textures or samplers are made,
 * filled or deleted.
 */
#include "platform/gl/GLTextureCache.h"

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "platform/ArenaPtr.h"
#include "platform/gl/GLTexels.h"
#include "platform/gx/GXEnum.h"

namespace host_gl {

namespace {

// Invalidations (a few a frame) an entry may go unused before it is let go.
// Few: every live texture costs the rasteriser time in every frame, and
// copies made into the game's frame memory leave a new one behind each
// frame.
constexpr uint32_t kKeepGenerations = 8;

// One level without mipmaps, else as many as maxLod reaches, capped by the chain down to 1 x 1.
// The bit width of the longer side is that chain's length: 64 x 32 has 7 levels, of which a maxLod
// of 4.0 asks for 5. A negative maxLod counts as 0 because converting -1 or less to unsigned is
// undefined.
uint32_t LevelsOf(const GXTexObj& o)
{
    if (o.mipmap == 0)
        return 1;
    const uint32_t stored = static_cast<uint32_t>(std::bit_width(uint32_t{o.width > o.height ? o.width : o.height}));
    const float maxLod = o.maxLod < 0.0f ? 0.0f : o.maxLod;
    const uint32_t wanted = static_cast<uint32_t>(maxLod) + 1;
    return wanted < stored ? wanted : stored;
}

// Sums levels that lie one after another, each side halved but never below 1. Levels take whole
// tiles, so the small ones cost more than their texels: a 16 x 16 GX_TF_CMPR texture of 5 levels
// takes 128 + 4 * 32 = 256 bytes.
uint32_t BytesOf(uint32_t format, uint32_t width, uint32_t height, uint32_t levels)
{
    uint32_t bytes = 0;
    uint32_t w = width, h = height;
    for (uint32_t l = 0; l < levels; ++l) {
        bytes += LevelBytes(format, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return bytes;
}

// Each step is a one-to-one function of the state for a given word: a word
// changed alone always changes what follows.
uint64_t FingerprintNarrow(const uint8_t* p, uint32_t bytes, uint64_t h)
{
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        // Products carry only towards higher bits, so the high half is folded down here; otherwise
        // a change in a word's top bits would never reach the low half of the state.
        h ^= h >> 32;
    }
    // At most seven bytes are left, taken singly so that nothing past the end is read.
    for (; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The same where the processor has 256-bit integer vectors: 128 bytes a step
// in four runs of eight 32-bit lanes (each the same one-to-one steps), folded
// into the scalar fingerprint, which takes the rest.
[[gnu::target("avx2")]] uint64_t FingerprintWide(const uint8_t* p, uint32_t bytes, uint64_t h)
{
    const __m256i k = _mm256_set1_epi32(static_cast<int32_t>(0x9E3779B1u));
    // The four runs do not depend on one another, so the processor can overlap their
    // multiplications.
    __m256i lanes[4] = {_mm256_set1_epi32(1), _mm256_set1_epi32(2), _mm256_set1_epi32(3), _mm256_set1_epi32(4)};
    uint32_t i = 0;
    for (; i + 128 <= bytes; i += 128)
        for (int r = 0; r < 4; ++r) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * r));
            const __m256i mixed = _mm256_mullo_epi32(_mm256_xor_si256(lanes[r], w), k);
            lanes[r] = _mm256_xor_si256(mixed, _mm256_srli_epi32(mixed, 15));
        }
    alignas(32) uint8_t folded[128];
    for (int r = 0; r < 4; ++r)
        _mm256_store_si256(reinterpret_cast<__m256i*>(folded + 32 * r), lanes[r]);
    // The lanes pass through the scalar steps in order, which makes their position count. Of 300
    // bytes, two wide steps take 256 and the scalar code the last 44.
    return FingerprintNarrow(p + i, bytes - i, FingerprintNarrow(folded, sizeof folded, h));
}

// Chosen while statics are set up, which may come before the run-time
// library has read the processor's features.
uint64_t (*const FingerprintFrom)(const uint8_t*, uint32_t, uint64_t) =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) ? FingerprintWide : FingerprintNarrow;

// The length is part of the starting state. The wide and narrow forms differ in value for the same
// bytes, so fingerprints compare only within one run of the program.
uint64_t Fingerprint(const uint8_t* p, uint32_t bytes) { return FingerprintFrom(p, bytes, 0x9E3779B97F4A7C15ull ^ bytes); }

// Indexed by the filter's number, so the table's order must follow the GX filter values; 5 gives
// GL_LINEAR_MIPMAP_LINEAR, and 6 or more falls back to GL_LINEAR.
GLint Filter(uint32_t filter)
{
    constexpr GLint kFilters[] = {GL_NEAREST,
                                  GL_LINEAR,
                                  GL_NEAREST_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR,
                                  GL_LINEAR_MIPMAP_LINEAR};
    return filter < 6 ? kFilters[filter] : GL_LINEAR;
}

GLint Wrap(uint32_t wrap)
{
    return wrap == GX_REPEAT ? GL_REPEAT : wrap == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
}

} // namespace

// The reference stays good while other entries are added, since an unordered_map never moves its
// elements; erasing the entry in Invalidated or Clear ends it.
TextureCache::Entry& TextureCache::Find(uint32_t address, uint32_t width, uint32_t height, uint32_t format,
                                        uint32_t levels)
{
    // The fields stay apart while width and height are below 2048, the format below 64 and the
    // levels below 16. A wider value would spill into its neighbour and make two textures share an
    // entry.
    const uint64_t key = uint64_t{address} << 32 | uint64_t{width} << 21 | uint64_t{height} << 10 |
                         uint64_t{format} << 4 | levels;
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        // A new entry has no texture and is unchecked, so its first Get uploads it.
        Entry entry{0, address, BytesOf(format, width, height, levels), 0, m_generation, false, false};
        found = m_entries.emplace(key, entry).first;
    }
    return found->second;
}

// The storage is immutable, which works because size and level count are part of the entry's key:
// a later decode can refill the same texture but never needs to resize it.
void TextureCache::Make(Entry& e, uint32_t width, uint32_t height, uint32_t levels)
{
    if (e.name != 0)
        return;
    glCreateTextures(GL_TEXTURE_2D, 1, &e.name);
    glTextureStorage2D(e.name, static_cast<GLsizei>(levels), GL_RGBA8, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height));
    glTextureParameteri(e.name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
}

TextureCache::Texture TextureCache::Get(const GXTexObj& o)
{
    const uint32_t levels = LevelsOf(o);
    Entry& e = Find(o.image, o.width, o.height, o.format, levels);
    e.lastUsed = m_generation;
    if (!e.checked) {
        // Set before the upload, so that one that fails is not tried again at each draw but only
        // after the flag is next cleared; until then the name returned is 0.
        e.checked = true;
        if (!Upload(o, levels, e))
            return {};
    }
    return {e.name, e.indexed};
}

bool TextureCache::Upload(const GXTexObj& o, uint32_t levels, Entry& e)
{
    // Added in 64 bits, so that an address near the top of the 32-bit range cannot wrap round and
    // pass the test.
    const uint64_t end = uint64_t{o.image} + e.bytes;
    if (o.image == 0 || end > host_arena::GetLayout().size) {
        if (e.name != 0) {
            glDeleteTextures(1, &e.name);
            ++m_deletions;
        }
        e.name = 0;
        return false;
    }
    const auto* texels = static_cast<const uint8_t*>(FromArenaAddress(o.image));
    const uint64_t fingerprint = Fingerprint(texels, e.bytes);
    // Same texels as at the last decode or copy: the texture stands as it is.
    if (e.name != 0 && fingerprint == e.fingerprint)
        return true;
    e.fingerprint = fingerprint;
    Make(e, o.width, o.height, levels);
    ++m_decodes;
    uint32_t w = o.width, h = o.height;
    e.indexed = false;
    for (uint32_t l = 0; l < levels; ++l) {
        // Only ever grown: a resize back up would clear what the decode
        // overwrites anyway, for every texture of a size between.
        if (m_rgba.size() < std::size_t{w} * h * 4)
            m_rgba.resize(std::size_t{w} * h * 4);
        // One level that needs a palette marks the whole texture; the flag was reset above because
        // the levels only add to it.
        e.indexed |= !DecodeLevel(o.format, w, h, texels, m_rgba.data());
        glTextureSubImage2D(e.name, static_cast<GLint>(l), 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                            GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
        // Must advance by the same whole-tile size that BytesOf summed, or later levels would be
        // read from the wrong place.
        texels += LevelBytes(o.format, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return true;
}

// Samplers are shared by every object whose settings round to the same key, and are kept until
// Clear.
GLuint TextureCache::Sampler(const GXTexObj& o)
{
    // The chip keeps the LOD range in sixteenths and the bias in 32nds.
    const auto quantise = [](float v, float steps, float low, float high) {
        // Clamps, then counts steps from `low`, rounding to the nearest: a minLod of 2.5 becomes
        // 40, a bias of -1.0 becomes 96.
        const float c = v < low ? low : v > high ? high : v;
        return static_cast<uint32_t>((c - low) * steps + 0.5f);
    };
    const uint32_t minLod = quantise(o.minLod, 16.0f, 0.0f, 10.0f);
    const uint32_t maxLod = quantise(o.maxLod, 16.0f, 0.0f, 10.0f);
    const uint32_t bias = quantise(o.lodBias, 32.0f, -4.0f, 3.99f);
    const uint64_t key = uint64_t{o.wrapS} | uint64_t{o.wrapT} << 2 | uint64_t{o.minFilter} << 4 |
                         uint64_t{o.magFilter} << 7 | uint64_t{minLod} << 8 | uint64_t{maxLod} << 16 |
                         uint64_t{bias} << 24;
    auto found = m_samplers.find(key);
    if (found != m_samplers.end())
        return found->second;
    GLuint sampler = 0;
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Wrap(o.wrapS));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Wrap(o.wrapT));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, Filter(o.minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, o.magFilter == GX_NEAR ? GL_NEAREST : GL_LINEAR);
    // Set from the rounded values rather than the object's own, so that the sampler does not
    // depend on which object asked first. The bias takes back its offset: 96 / 32 - 4 = -1.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(minLod) / 16.0f);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, static_cast<float>(maxLod) / 16.0f);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, static_cast<float>(bias) / 32.0f - 4.0f);
    m_samplers.emplace(key, sampler);
    return sampler;
}

void TextureCache::MemoryWritten(uint32_t address, uint32_t bytes)
{
    const uint64_t end = uint64_t{address} + bytes;
    // Both ranges exclude their end: for an entry of 0x200 bytes at 0x1000, a write starting at
    // 0x11FF counts and one starting at 0x1200 does not.
    for (auto& [key, e] : m_entries)
        if (e.address < end && address < uint64_t{e.address} + e.bytes)
            e.checked = false;
}

// To be called once the memory holds the copied texels, as the fingerprint is taken from there;
// taken earlier, it would differ at the next check and cause a decode.
void TextureCache::Copied(uint32_t address, uint32_t width, uint32_t height, GLuint from, GLint x, GLint y)
{
    // Only an object with this address and size, GX_TF_RGBA8 and a single level finds this entry;
    // one that reads the same memory otherwise has its own entry and decodes.
    Entry& e = Find(address, width, height, GX_TF_RGBA8, 1);
    const uint64_t end = uint64_t{address} + e.bytes;
    if (address == 0 || end > host_arena::GetLayout().size)
        return;
    Make(e, width, height, 1);
    glCopyImageSubData(from, GL_TEXTURE_2D, 0, x, y, 0, e.name, GL_TEXTURE_2D, 0, 0, 0, 0,
                       static_cast<GLsizei>(width), static_cast<GLsizei>(height), 1);
    // What the memory holds now, so that a later check finds it unchanged.
    e.fingerprint = Fingerprint(static_cast<const uint8_t*>(FromArenaAddress(address)), e.bytes);
    e.checked = true;
    e.indexed = false;
}

void TextureCache::Invalidated()
{
    ++m_generation;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry last used at generation 5 survives up to 13 and goes at 14. The unsigned
        // difference stays right when the counter wraps.
        if (m_generation - it->second.lastUsed > kKeepGenerations) {
            glDeleteTextures(1, &it->second.name);
            ++m_deletions;
            it = m_entries.erase(it);
        } else {
            it->second.checked = false;
            ++it;
        }
    }
}

void TextureCache::Clear()
{
    for (auto& [key, e] : m_entries)
        glDeleteTextures(1, &e.name);
    // The count goes on rising and is never reset, so whoever compares it with an earlier value
    // sees that names have gone.
    m_deletions += static_cast<uint32_t>(m_entries.size());
    for (auto& [key, s] : m_samplers)
        glDeleteSamplers(1, &s);
    m_entries.clear();
    m_samplers.clear();
}

} // namespace host_gl
