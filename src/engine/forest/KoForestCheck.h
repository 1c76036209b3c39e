#pragma once

// Internal to the forest fix-up. The checker walks a forest image while it is
// still big-endian, checks every count, offset and index against the images,
// and writes down what the fix-up will do: which records to swap (by their
// field layouts), which fields to relocate, and which records need run-time
// set-up. Nothing is written until the whole image has passed.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/forest/KoBlindData.h"

struct KoAnimationFormat;

// The field widths of a record, in order: runs of `count` fields of `width`
// bytes (1: bytes left as stored; 2 and 4: swapped to host order).
struct KoFieldRun {
    uint8_t width;
    uint16_t count;
};

template <size_t N>
constexpr uint32_t LayoutBytes(const KoFieldRun (&runs)[N])
{
    uint32_t bytes = 0;
    for (const KoFieldRun& r : runs)
        bytes += r.width * r.count;
    return bytes;
}

// What the records of one tree index into: checked wherever a record names a
// branch, an instance float, a texture matrix or a palette entry.
struct KoTreeCounts {
    uint32_t branches = 0;
    uint32_t floats = 0;
    uint32_t textureMatrices = 0;
    uint32_t palette = 0;
    uint32_t blendBuffer = 0; // floats of an instance's blend buffer
    friend auto operator<=>(const KoTreeCounts&, const KoTreeCounts&) = default;
};

// Records outside any tree (the forest's own texture list) index nothing
// that can be checked.
inline constexpr KoTreeCounts kOutsideTrees{~0u, ~0u, ~0u, ~0u, ~0u};

class KoForestChecker {
public:
    enum class Kind : uint8_t {
        Forest,
        Tree,
        Branch,
        MeshBranch,
        LodBranch,
        Thresholds,
        Mesh,
        Texture,
        Resource,
        Material,
        Stream,
        Attributes,
        Primitive,
        Passes,
        IndirectStages,
        BlindData,
        Payload,
        Words,
        Groups,
        Light,
        Camera,
        Collision,
        Triangles,
        Emitter,
        Fields,
        Ramp,
        Curve,
        Animations,
        Animation,
        AnimationParams,
        Overrides,
        Weights,
        TextureTransforms,
        InstanceInfo,
        DisplayList,
        BlendData,
    };

    enum class SetUpKind : uint8_t { Resource, Primitive, Ramp, Field, BlindHandler };

    struct Image {
        uint8_t* data;
        uint32_t dataSize;
        uint8_t* graphics;
        uint32_t graphicsSize;
    };

    struct Relocation {
        uint8_t* field;
        uint8_t* base;
    };

    struct SetUp {
        SetUpKind kind;
        uint8_t* record;
        KoBlindData::TypeHandler handler; // BlindHandler only
        Image image;
    };

    struct Swap {
        uint8_t* at;
        uint8_t width;
        uint32_t count;
    };

    // Checks the forest at `forest` inside `image`; false with Error() set.
    bool CheckForest(const Image& image, uint8_t* forest);

    // Whether a record checked here shares bytes with one checked by `other`.
    bool Overlaps(const KoForestChecker& other) const;

    const std::string& Error() const { return m_error; }
    const std::vector<Swap>& Swaps() const { return m_swaps; }
    const std::vector<Relocation>& Relocations() const { return m_relocations; }
    const std::vector<SetUp>& SetUps() const { return m_setUps; }
    uint32_t HardwareObjects() const { return m_hardwareObjects; }

private:
    enum class Claim : uint8_t { Refused, Fresh, Again, Done };

    struct Range {
        uint8_t* end;
        Kind kind;
    };

    // Reading the image as stored. Each returns false (and fails) for a read
    // outside the data image.
    bool Word(uint32_t at, uint32_t& value);
    bool Half(uint32_t at, uint16_t& value);
    bool Byte(uint32_t at, uint8_t& value);
    float Float(uint32_t at); // after a successful Word at the same place

    // The data-image offset an offset field holds, checked to leave `bytes`
    // bytes at `alignment`.
    bool Target(uint32_t field, uint32_t bytes, uint32_t alignment, uint32_t& target);
    // A zero-terminated text at the offset in `field`; the field is relocated.
    bool Text(uint32_t field);

    // Whether `bytes` bytes at `at` lie in the data image at `alignment`.
    bool RecordAt(uint32_t at, uint32_t bytes, uint32_t alignment = 4);
    // Records `bytes` bytes at `at` as a record of `kind` read under
    // `counts`. A record met again as the same kind is checked again only
    // under other counts (Again) and fixed up once; one overlapping another,
    // or met as another kind, is refused.
    Claim ClaimRecord(uint32_t at, uint32_t bytes, Kind kind, const KoTreeCounts& counts = {});

    // While a record met again is checked, nothing is planned for it.
    class Planning {
    public:
        Planning(KoForestChecker& c, Claim claim) : m_c(c), m_was(c.m_planning)
        {
            c.m_planning = c.m_planning && claim == Claim::Fresh;
        }
        ~Planning() { m_c.m_planning = m_was; }
        Planning(const Planning&) = delete;
        Planning& operator=(const Planning&) = delete;

    private:
        KoForestChecker& m_c;
        bool m_was;
    };
    template <size_t N>
    void SwapLayout(uint32_t at, const KoFieldRun (&runs)[N], uint32_t repeat = 1);
    void SwapWords(uint32_t at, uint32_t words) { SwapFields(at, 4, words); }
    // `count` fields of `width` bytes (2 or 4) at `at`.
    void SwapFields(uint32_t at, uint8_t width, uint32_t count);
    void Relocate(uint32_t field);
    void RelocateGraphics(uint32_t field);
    void AddSetUp(SetUpKind kind, uint32_t record, KoBlindData::TypeHandler handler = nullptr);

    bool Fail(const char* what, uint32_t at);

    // An array of `count` offsets at the offset in `field`, each relocated
    // (always) and its record checked by `check`.
    template <typename Check>
    bool OffsetArray(uint32_t field, uint32_t count, Check check);
    // `count` words (or floats) at the offset in `field`, swapped.
    bool WordArray(uint32_t field, uint32_t count, Kind kind, uint32_t wordsEach = 1);
    // The same of floats, each a finite number.
    bool FloatArray(uint32_t field, uint32_t count, Kind kind, uint32_t floatsEach = 1);
    // `count` floats at `at`, each a finite number (else `what` fails).
    bool Finite(uint32_t at, uint32_t count, const char* what);
    // An animated-float block of `words` words: animated entries must index
    // the tree's floats.
    bool AnimatedFloats(uint32_t at, uint32_t words, const KoTreeCounts& counts);
    bool BranchIndex(uint32_t index, const KoTreeCounts& counts, uint32_t at);

    // KoForestCheck_Tree.cpp
    bool Tree(uint32_t at);
    bool Branches(uint32_t field, const KoTreeCounts& counts);
    struct BranchLinks;
    bool Branch(uint32_t at, uint32_t index, const KoTreeCounts& counts, std::vector<BranchLinks>& links);
    bool BranchShape(const std::vector<BranchLinks>& links, uint32_t at);
    bool Mesh(uint32_t at, const KoTreeCounts& counts);
    bool BlindData(uint32_t at);
    bool BlindPayload(uint32_t type, uint32_t data, uint32_t at);
    bool Groups(uint32_t field, uint32_t count);
    bool Animations(uint32_t field, uint32_t count, const KoTreeCounts& counts);

    // KoForestCheck_Animation.cpp
    bool Animation(uint32_t at, const KoTreeCounts& counts);
    bool PoseAnimation(uint32_t at, const uint32_t (&header)[6], const KoTreeCounts& counts);
    bool CubicAnimation(uint32_t at, const KoAnimationFormat& format, const uint32_t (&header)[6],
                        const KoTreeCounts& counts);
    bool AnimationStream(uint32_t& at, uint8_t keyBytes, uint32_t& keys);
    bool Overrides(uint32_t field, uint32_t count, const KoTreeCounts& counts);
    bool Weights(uint32_t tree, uint32_t count, const KoTreeCounts& counts);

    // KoForestCheck_Material.cpp
    bool Primitive(uint32_t at, const KoTreeCounts& counts);
    bool Passes(uint32_t field, uint32_t count, uint32_t textures);
    bool Material(uint32_t at, const KoTreeCounts& counts, uint32_t& textures);
    bool Texture(uint32_t at, const KoTreeCounts& counts);
    bool Resource(uint32_t at);
    bool Stream(uint32_t at, uint32_t& list, uint32_t& entries);
    struct ListVertex;
    bool GeometryList(uint32_t sizeField, uint32_t field, const std::vector<ListVertex>& layout, uint32_t matrixLimit,
                      uint32_t texMatrixLimit, const KoTreeCounts& counts, std::vector<uint32_t>* maxIndex);
    bool Arrays(uint32_t list, uint32_t entries, const std::vector<uint32_t>& maxIndex);
    // The blend block, which must hold the `listVertices` blended positions
    // the main list draws.
    bool BlendData(uint32_t at, const KoTreeCounts& counts, uint32_t listVertices);

    // KoForestCheck_Effects.cpp
    bool Light(uint32_t at, const KoTreeCounts& counts);
    bool Camera(uint32_t at, const KoTreeCounts& counts);
    bool Collision(uint32_t at, const KoTreeCounts& counts);
    bool Emitter(uint32_t at, const KoTreeCounts& counts);
    // A ramp's table: sizes (`floats`, each a finite number) or colours.
    bool Ramp(uint32_t field, bool floats);
    bool Curve(uint32_t at, const KoTreeCounts& counts);

    Image m_image{};
    std::string m_error;
    std::map<uint8_t*, Range> m_ranges;
    std::set<std::tuple<uint8_t*, Kind, KoTreeCounts>> m_checked;
    std::vector<Swap> m_swaps;
    std::vector<Relocation> m_relocations;
    std::vector<SetUp> m_setUps;
    uint32_t m_hardwareObjects = 0;
    bool m_planning = true;
};

template <size_t N>
void KoForestChecker::SwapLayout(uint32_t at, const KoFieldRun (&runs)[N], uint32_t repeat)
{
    if (!m_planning)
        return;
    uint8_t* p = m_image.data + at;
    for (uint32_t r = 0; r < repeat; ++r) {
        for (const KoFieldRun& run : runs) {
            if (run.width > 1)
                m_swaps.push_back({p, run.width, run.count});
            p += run.width * run.count;
        }
    }
}

template <typename Check>
bool KoForestChecker::OffsetArray(uint32_t field, uint32_t count, Check check)
{
    uint32_t array = 0;
    if (count > m_image.dataSize / 4 || !Target(field, count * 4, 4, array))
        return Fail("offset array outside the image", field);
    Relocate(field);
    const Claim claim = ClaimRecord(array, count * 4, Kind::Words);
    if (claim == Claim::Refused)
        return false;
    // The elements are checked every time: their records may be read under
    // other tree counts.
    const Planning planning(*this, claim);
    SwapWords(array, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t element = array + 4 * i;
        uint32_t record = 0;
        if (!Word(element, record))
            return false;
        Relocate(element);
        if (!check(record))
            return false;
    }
    return true;
}
