#include "engine/particles/KoParticleSorter.h"

#include <bit>
#include <cstring>
#include <vector>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/particles/KoEmitterInstance.h"

namespace {

constexpr float kNearest = 2.0f; // particles closer than this to the eye are not drawn
constexpr uint32_t kDigits = 4;
constexpr uint32_t kBuckets = 256;

// Scratch of the sort, grown to the largest emitter seen and kept (the
// sorts never run at once).
std::vector<ParticleSorter::SortEntry>& Scratch(int which)
{
    static std::vector<ParticleSorter::SortEntry> scratch[2];
    return scratch[which];
}

constexpr uint32_t kInsertionSortMost = 48;

uint32_t Bits(float key) { return std::bit_cast<uint32_t>(key); }

uint8_t Digit(float key, uint32_t digit) { return static_cast<uint8_t>(Bits(key) >> (8 * digit)); }

} // namespace

int ParticleSorter::GetSortedIndices(KoEmitterInstance* pEmitter, int offset, unsigned int numParticles,
                                     unsigned short* indices)
{
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    const uint32_t ring = static_cast<uint32_t>(KoEmitterInstance::ms_ringBufferSize);
    if (camera == nullptr || numParticles == 0 || ring == 0)
        return 0;
    camera->BringUpToDate();
    KoVector3 eye = camera->m_Position;
    KoVector3 forwards = camera->GetForwards();
    if (pEmitter->IsLocalSpace()) {
        const KoMatrix44 toLocal = pEmitter->LocalFrameInverse();
        eye = eye.MatrixMultiply(toLocal);
        forwards = forwards.MatrixMultiply33(toLocal);
        forwards.Normalise();
    }
    const KoVector3 reference = eye + forwards * kNearest;

    // Keys of the particles far enough ahead.
    std::vector<SortEntry>& a = Scratch(0);
    std::vector<SortEntry>& b = Scratch(1);
    if (a.size() < numParticles) {
        a.resize(numParticles);
        b.resize(numParticles);
    }
    uint32_t kept = 0;
    for (uint32_t j = 0; j < numParticles; ++j) {
        const uint32_t slot = (static_cast<uint32_t>(offset) + j) % ring;
        const KoVector3 p = KoEmitterInstance::Slot(slot).Position.AsKoVector3();
        const float key = forwards.DotProduct(p - reference).v + 0.0f; // -0 sorts as 0
        if (!(key >= 0.0f))
            continue;
        a[kept++] = {slot, key};
    }
    if (kept == 0)
        return 0;

    // A non-negative float's bits order as its value; equal keys keep their
    // ring order. A few are sorted by insertion: the radix sort's four
    // passes over 256 buckets would cost more than they.
    if (kept <= kInsertionSortMost) {
        for (uint32_t i = 1; i < kept; ++i) {
            const SortEntry e = a[i];
            uint32_t j = i;
            for (; j > 0 && Bits(a[j - 1].camDotPos) > Bits(e.camDotPos); --j)
                a[j] = a[j - 1];
            a[j] = e;
        }
        for (uint32_t i = 0; i < kept; ++i)
            indices[i] = static_cast<unsigned short>(a[i].id);
        return static_cast<int>(kept);
    }

    // Least significant digit first, each pass stable.
    uint32_t histogram[kDigits][kBuckets] = {};
    for (uint32_t i = 0; i < kept; ++i)
        for (uint32_t d = 0; d < kDigits; ++d)
            ++histogram[d][Digit(a[i].camDotPos, d)];
    std::vector<SortEntry>* from = &a;
    std::vector<SortEntry>* to = &b;
    for (uint32_t d = 0; d < kDigits; ++d) {
        uint32_t start[kBuckets];
        uint32_t sum = 0;
        for (uint32_t k = 0; k < kBuckets; ++k) {
            start[k] = sum;
            sum += histogram[d][k];
        }
        for (uint32_t i = 0; i < kept; ++i) {
            const SortEntry& e = (*from)[i];
            const uint32_t at = start[Digit(e.camDotPos, d)]++;
            if (d + 1 == kDigits)
                indices[at] = static_cast<unsigned short>(e.id);
            else
                (*to)[at] = e;
        }
        std::swap(from, to);
    }
    return static_cast<int>(kept);
}
