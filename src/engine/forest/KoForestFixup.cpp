/*
 * Checks a big-endian forest image and then turns it into host-order records with real addresses,
 * in place. KoForestChecker's helpers test reads and offsets against the image and note the swaps,
 * relocations and set-ups to be made, while its map of claimed ranges keeps records from
 * overlapping. KoForestFixup::Add runs such a check for one forest and keeps the result as a plan;
 * Apply then carries out the plans together, after the Add calls. A set of fixed-up forests,
 * shared by all KoForestFixup objects, makes Add refuse a forest already done until Forget is
 * called for it.
 */
#include "engine/forest/KoForestFixup.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>

#include "engine/forest/KoForestCheck.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/particles/KoEmitterData.h"
#include "foundation/ByteOrder.h"
#include "platform/os/HostArena.h"

namespace {

// Fixed-up forests, so that a second fix-up of one is refused: run twice,
// the fix-up would read its own host-order words and arena addresses as
// stored offsets.
std::set<const KoRenderForest*>& FixedForests()
{
    // The set holds addresses only; it does not own the forests or read through the pointers.
    static std::set<const KoRenderForest*> s_fixed;
    return s_fixed;
}

// The run-time fields of a primitive and the flags only the engine sets.
constexpr uint32_t kRunTimePrimFlags = 0x2000000 | 0x8000000;

// Apply calls this after the swaps, so the mask works on flags in host order. Stored flags of
// 0x0A000001 come out as 1.
void ClearRunTimeFields(KoRenderPrimitive& p)
{
    p.m_RunTimePrimFlags = 0;
    p.m_nInstanceUseCount = 0;
    p.m_pMaterialDList = nullptr;
    p.m_MaterialDListSize = 0;
    p.m_pBloomMaterialDList = nullptr;
    p.m_BloomMaterialDListSize = 0;
    p.m_pShadowMaterialDList = nullptr;
    p.m_ShadowMaterialDListSize = 0;
    p.m_usedAlphaConsts = 0;
    p.m_usedColorConsts = 0;
    p.m_materialColrSource0 = 0;
    p.m_Initialised = 0;
    p.m_uPrimFlags &= ~kRunTimePrimFlags;
}

} // namespace

// -- The checker's common parts ----------------------------------------------

bool KoForestChecker::Fail(const char* what, uint32_t at)
{
    // The first message is kept because it comes from the innermost check. When Target fails
    // inside WordArray, for example, its text stays and the caller's more general one is dropped.
    // The result is false in either case, so callers can return it directly.
    if (m_error.empty())
        m_error = std::string(what) + " at byte " + std::to_string(at);
    return false;
}

bool KoForestChecker::Word(uint32_t at, uint32_t& value)
{
    // The first test keeps the subtraction from wrapping below zero. With 10 bytes of data, a word
    // at 8 has only 2 bytes left and fails.
    if (at > m_image.dataSize || m_image.dataSize - at < 4)
        return Fail("field outside the image", at);
    // The host-order value goes to the caller and the image keeps its stored bytes, so later
    // checks can read the same field again.
    value = LoadBE32(m_image.data + at);
    return true;
}

bool KoForestChecker::Half(uint32_t at, uint16_t& value)
{
    if (at > m_image.dataSize || m_image.dataSize - at < 2)
        return Fail("field outside the image", at);
    value = LoadBE16(m_image.data + at);
    return true;
}

bool KoForestChecker::Byte(uint32_t at, uint8_t& value)
{
    if (at >= m_image.dataSize)
        return Fail("field outside the image", at);
    value = m_image.data[at];
    return true;
}

// Does no bounds test, so the caller must have checked the range first.
float KoForestChecker::Float(uint32_t at) { return LoadBEFloat(m_image.data + at); }

// Reads the offset stored at field and checks that the given number of bytes fits behind it. With
// a size of 0, an offset equal to the image size passes. Alignment is tested on the address in
// memory, not on the offset.
bool KoForestChecker::Target(uint32_t field, uint32_t bytes, uint32_t alignment, uint32_t& target)
{
    if (!Word(field, target))
        return false;
    if (target > m_image.dataSize || bytes > m_image.dataSize - target)
        return Fail("offset outside the image", field);
    if (alignment > 1 && reinterpret_cast<uintptr_t>(m_image.data + target) % alignment != 0)
        return Fail("misaligned offset", field);
    return true;
}

bool KoForestChecker::Text(uint32_t field)
{
    uint32_t text = 0;
    if (!Target(field, 0, 1, text))
        return false;
    // Text at the very end of the image leaves zero bytes to search, so it fails here although
    // Target accepts it. Strings are not claimed: they need no swap, so several fields may share
    // one.
    if (std::memchr(m_image.data + text, 0, m_image.dataSize - text) == nullptr)
        return Fail("text runs past the image", field);
    Relocate(field);
    return true;
}

// Fresh means a new range, Again a known range met with new counts, Done a range already met with
// these counts, and Refused a clash. A known start must have the same kind and end, otherwise the
// same bytes would be read under two layouts.
KoForestChecker::Claim KoForestChecker::ClaimRecord(uint32_t at, uint32_t bytes, Kind kind, const KoTreeCounts& counts)
{
    if (bytes == 0)
        return Claim::Fresh; // nothing to swap or to overlap
    uint8_t* start = m_image.data + at;
    uint8_t* end = start + bytes;
    const auto same = m_ranges.find(start);
    if (same != m_ranges.end()) {
        if (same->second.kind != kind || same->second.end != end) {
            Fail("record reached as two kinds", at);
            return Claim::Refused;
        }
        return m_checked.insert({start, kind, counts}).second ? Claim::Again : Claim::Done;
    }
    // The recorded ranges never overlap one another, so testing the neighbour on each side is
    // enough. With 100 to 140 recorded, a record at 120 is refused and one at 140 is accepted, as
    // the end is exclusive.
    const auto next = m_ranges.lower_bound(start);
    const bool overlapsNext = next != m_ranges.end() && next->first < end;
    const bool overlapsPrevious = next != m_ranges.begin() && std::prev(next)->second.end > start;
    if (overlapsNext || overlapsPrevious) {
        Fail("records overlap", at);
        return Claim::Refused;
    }
    m_ranges.emplace(start, Range{end, kind});
    m_checked.insert({start, kind, counts});
    return Claim::Fresh;
}

bool KoForestChecker::RecordAt(uint32_t at, uint32_t bytes, uint32_t alignment)
{
    if (at > m_image.dataSize || bytes > m_image.dataSize - at)
        return Fail("record outside the image", at);
    if (reinterpret_cast<uintptr_t>(m_image.data + at) % alignment != 0)
        return Fail("misaligned record", at);
    return true;
}

void KoForestChecker::SwapFields(uint32_t at, uint8_t width, uint32_t count)
{
    if (m_planning && count != 0)
        m_swaps.push_back({m_image.data + at, width, count});
}

// Notes the field only; Apply later adds the arena address of the image data to the offset stored
// there. RelocateGraphics does the same with the graphics base.
void KoForestChecker::Relocate(uint32_t field)
{
    if (m_planning)
        m_relocations.push_back({m_image.data + field, m_image.data});
}

void KoForestChecker::RelocateGraphics(uint32_t field)
{
    if (m_planning)
        m_relocations.push_back({m_image.data + field, m_image.graphics});
}

void KoForestChecker::AddSetUp(SetUpKind kind, uint32_t record, KoBlindData::TypeHandler handler)
{
    if (m_planning)
        m_setUps.push_back({kind, m_image.data + record, handler, m_image});
}

// The field is relocated for each record that points to the array, but the array is swapped only
// on a Fresh claim, so several fields may share it. The count is tested by division so that the
// byte size cannot wrap; wordsEach must not be zero.
bool KoForestChecker::WordArray(uint32_t field, uint32_t count, Kind kind, uint32_t wordsEach)
{
    uint32_t array = 0;
    if (count > m_image.dataSize / 4 / wordsEach || !Target(field, count * wordsEach * 4, 4, array))
        return Fail("array outside the image", field);
    Relocate(field);
    const Claim claim = ClaimRecord(array, count * wordsEach * 4, kind);
    if (claim == Claim::Fresh)
        SwapWords(array, count * wordsEach);
    return claim != Claim::Refused;
}

bool KoForestChecker::FloatArray(uint32_t field, uint32_t count, Kind kind, uint32_t floatsEach)
{
    // WordArray must succeed first, since Finite does no bounds test of its own. The field is then
    // read again to find the array.
    uint32_t array = 0;
    return WordArray(field, count, kind, floatsEach) && Word(field, array) &&
           Finite(array, count * floatsEach, "a value that is not a finite number");
}

bool KoForestChecker::Finite(uint32_t at, uint32_t count, const char* what)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(LoadBEFloat(m_image.data + at + 4 * i)))
            return Fail(what, at + 4 * i);
    return true;
}

bool KoForestChecker::AnimatedFloats(uint32_t at, uint32_t words, const KoTreeCounts& counts)
{
    uint32_t mask = 0;
    if (!Word(at, mask))
        return false;
    // The first word is a mask for the values after it: a set bit makes the value an index into
    // the tree's floats, a clear bit a plain float. With words = 4 and mask 2, value 1 is an index
    // and values 0 and 2 are floats. Values from 32 on have no bit, and shifting by that much
    // would be undefined. Writing id + 1 < words also copes with words = 0.
    for (uint32_t id = 0; id + 1 < words; ++id) {
        uint32_t index = 0;
        if (id < 32 && (mask >> id & 1) != 0) {
            if (!Word(at + 4 + 4 * id, index) || index >= counts.floats)
                return Fail("animated float index past the tree's floats", at);
        } else if (!Finite(at + 4 + 4 * id, 1, "a value that is not a finite number")) {
            return false; // a colour, an intensity or a field of view as stored
        }
    }
    return true;
}

bool KoForestChecker::BranchIndex(uint32_t index, const KoTreeCounts& counts, uint32_t at)
{
    return index < counts.branches || Fail("branch index past the tree's branches", at);
}

// Compares addresses rather than offsets, so it also works for forests from different images.
// lower_bound also finds an equal start, so a record present in both counts as an overlap.
bool KoForestChecker::Overlaps(const KoForestChecker& other) const
{
    for (const auto& [start, range] : m_ranges) {
        const auto next = other.m_ranges.lower_bound(start);
        if (next != other.m_ranges.end() && next->first < range.end)
            return true;
        if (next != other.m_ranges.begin() && std::prev(next)->second.end > start)
            return true;
    }
    return false;
}

bool KoForestChecker::CheckForest(const Image& image, uint8_t* forest)
{
    m_image = image;
    const uint32_t at = static_cast<uint32_t>(forest - image.data);
    if (reinterpret_cast<uintptr_t>(image.data) % 4 != 0 || at % 4 != 0)
        return Fail("misaligned forest", at);
    static constexpr KoFieldRun kLayout[] = {{4, 9}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderForest));
    // Counts come just before their offsets: words[2], at byte 8, is the length of the table whose
    // offset is at byte 12.
    uint32_t words[9];
    for (uint32_t i = 0; i < 9; ++i)
        if (!Word(at + 4 * i, words[i]))
            return false;
    if (ClaimRecord(at, sizeof(KoRenderForest), Kind::Forest) != Claim::Fresh)
        return Fail("forest met twice", at);
    SwapLayout(at, kLayout);
    // The Part's order: resources, trees, groups, textures, blind data.
    return OffsetArray(at + 12, words[2], [this](uint32_t r) { return Resource(r); }) &&
           OffsetArray(at + 4, words[0], [this](uint32_t t) { return Tree(t); }) && Groups(at + 20, words[4]) &&
           OffsetArray(at + 28, words[6], [this](uint32_t t) { return Texture(t, kOutsideTrees); }) &&
           (words[8] == 0 || (Relocate(at + 32), BlindData(words[8])));
}

// -- The fix-up ------------------------------------------------------------

struct KoForestFixup::Plan {
    KoRenderForest* forest;
    // Add uses the checker's claimed ranges to compare forests, and Apply uses its lists, so the
    // checker lives as long as the plan.
    KoForestChecker checker;
};

KoForestFixup::KoForestFixup() = default;

// The plans are owned through plain pointers and stay in m_plans after Apply, so they are freed
// here.
KoForestFixup::~KoForestFixup()
{
    for (Plan* plan : m_plans)
        delete plan;
}

bool KoForestFixup::Add(uint8_t* forest, uint8_t* dataBase, uint32_t dataSize, uint8_t* graphicsBase,
                        uint32_t graphicsSize)
{
    // This must come before CheckForest, which turns the distance from dataBase into a 32-bit
    // offset. The sum is made in 64 bits so that it cannot wrap.
    if (forest < dataBase || static_cast<uint64_t>(forest - dataBase) + sizeof(KoRenderForest) > dataSize) {
        m_error = "forest outside its image";
        return false;
    }
    auto* record = reinterpret_cast<KoRenderForest*>(forest);
    if (IsFixedUp(record)) {
        m_error = "forest fixed up already";
        return false;
    }
    auto* plan = new Plan{record, {}};
    if (!plan->checker.CheckForest({dataBase, dataSize, graphicsBase, graphicsSize}, forest)) {
        m_error = plan->checker.Error();
        delete plan;
        return false;
    }
    // Forests fixed up together may not share bytes.
    for (const Plan* other : m_plans) {
        // This also catches a forest added twice before Apply, which IsFixedUp does not know yet.
        // A refused forest leaves the earlier plans in place.
        if (plan->checker.Overlaps(other->checker)) {
            m_error = "forests share records";
            delete plan;
            return false;
        }
    }
    m_plans.push_back(plan);
    return true;
}

// Call this once, after the last Add: the plans are kept, and a second run would swap the same
// bytes back.
bool KoForestFixup::Apply()
{
    // Everything that can fail comes first: the hardware texture objects.
    std::vector<GXTexObj*> objects;
    // No image byte has been changed yet, so on failure it is enough to free the objects made so
    // far.
    for (const Plan* plan : m_plans) {
        for (uint32_t i = 0; i < plan->checker.HardwareObjects(); ++i) {
            GXTexObj* object = KoRenderTextureResource::AllocateHardwareObject();
            if (object == nullptr) {
                for (GXTexObj* made : objects)
                    KoRenderTextureResource::FreeHardwareObject(made);
                m_error = "no memory for the hardware texture objects";
                return false;
            }
            objects.push_back(object);
        }
    }
    size_t nextObject = 0;
    for (Plan* plan : m_plans) {
        const KoForestChecker& c = plan->checker;
        // Swaps come before relocations, which add to a host-order number, and set-ups come last
        // because they use the finished fields. A stored offset of 00 00 01 00 first becomes 0x100
        // in host order and then has the base added.
        for (const KoForestChecker::Swap& swap : c.Swaps()) {
            for (uint32_t i = 0; i < swap.count; ++i) {
                uint8_t* p = swap.at + i * swap.width;
                if (swap.width == 4) {
                    const uint32_t v = LoadBE32(p);
                    std::memcpy(p, &v, 4);
                } else {
                    const uint16_t v = LoadBE16(p);
                    std::memcpy(p, &v, 2);
                }
            }
        }
        for (const KoForestChecker::Relocation& r : c.Relocations()) {
            uint32_t v = 0;
            std::memcpy(&v, r.field, 4);
            v += ToArenaAddress(r.base);
            std::memcpy(r.field, &v, 4);
        }
        for (const KoForestChecker::SetUp& s : c.SetUps()) {
            switch (s.kind) {
            case KoForestChecker::SetUpKind::Resource: {
                auto* resource = reinterpret_cast<KoRenderTextureResource*>(s.record);
                resource->m_pAllocatedImageData = nullptr;
                resource->m_pMipImages = nullptr;
                resource->m_pMipAlphaImages = nullptr;
                // Objects are taken in the order of the set-ups, one for each resource and a
                // second if it has an alpha map, so HardwareObjects must have counted them the
                // same way.
                GXTexObj* texture = objects[nextObject++];
                GXTexObj* alpha = resource->m_texinfo.alpha_map_offset != 0 ? objects[nextObject++] : nullptr;
                resource->InitHardware(texture, alpha);
                break;
            }
            case KoForestChecker::SetUpKind::Primitive:
                ClearRunTimeFields(*reinterpret_cast<KoRenderPrimitive*>(s.record));
                break;
            case KoForestChecker::SetUpKind::Ramp:
                reinterpret_cast<KoRamp*>(s.record)->Load();
                break;
            case KoForestChecker::SetUpKind::Field:
                reinterpret_cast<KoField*>(s.record)->Load();
                break;
            case KoForestChecker::SetUpKind::BlindHandler:
                s.handler(s.record, s.image.data, s.image.graphics);
                break;
            }
        }
        FixedForests().insert(plan->forest);
    }
    return true;
}

bool KoForestFixup::IsFixedUp(const KoRenderForest* forest) { return FixedForests().count(forest) != 0; }

// The set knows a forest only by its address, so without this call a new forest loaded at the same
// place would be refused by Add.
void KoForestFixup::Forget(const KoRenderForest* forest) { FixedForests().erase(forest); }
