// The dynamic objects' debug drawing: their branch hierarchies.
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"

namespace {

// Branch colours, 0xRRGGBBAA, by branch index modulo 12.
constexpr uint32_t kPalette[12] = {0xFF9696FFu, 0xFFC896FFu, 0xFFFF96FFu, 0xC8FF96FFu, 0x96FF96FFu, 0x96FFC8FFu,
                                   0x96FFFFFFu, 0x96C8FFFFu, 0x9696FFFFu, 0xC896FFFFu, 0xFF96FFFFu, 0xFF96C8FFu};
// Length of the root's cross, metres.
constexpr float kCross = 0.2f;
// Where the branch names are listed: their column, and the row of branch 0.
constexpr int kNameColumn = 60;
// Branch b is listed on row 2 + b, so branch 5 appears on row 7.
constexpr int kNameRow = 2;

uint32_t Colour(uint32_t branch)
{
    // Colours repeat every twelve branches: 1 and 13 both get entry 1.
    return kPalette[branch % 12];
}

KoVector3 WorldPosition(const KoRenderInstance& instance, uint32_t branch)
{
    // The translation is in the W row. The matrix is read as it stands, so the lines show the last
    // world matrices computed.
    return instance.m_pWorldMatrices[branch].GetRowW().AsKoVector3();
}

} // namespace

void BKTDynamicObject::DebugDrawHierarchy() const
{
    // Names stay off because every instance would list its own from the same row, one over the
    // other.
    for (const KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        DebugDrawInstanceHeirarchy(i, false);
}

void BKTDynamicObject::DebugDrawInstanceHeirarchy(const KoRenderInstance* instance, bool drawNames)
{
    // At least one branch is needed, since branch 0 is read as the root below.
    if (instance == nullptr || instance->m_pTree == nullptr || instance->m_pTree->m_uNumBranches == 0)
        return;
    const KoRenderTree& tree = *instance->m_pTree;
    const KoVector3 root = WorldPosition(*instance, 0);
    const KoVector3 axes[3] = {KoVector3(1, 0, 0), KoVector3(0, 1, 0), KoVector3(0, 0, 1)};
    // Half the length goes each way, 0.1 m either side of the root, along the world's axes rather
    // than the branch's own.
    for (const KoVector3& axis : axes)
        Debug_DrawLine3D(root - axis * (kCross / 2), root + axis * (kCross / 2), Colour(0), Colour(0));
    for (uint32_t b = 1; b < tree.m_uNumBranches; ++b) {
        const uint16_t parent = tree.GetBranch(b)->m_uParent;
        // A branch without a parent has no line to draw, and its parent index must not reach the
        // matrix array.
        if (parent != kNoBranch)
            Debug_DrawLine3D(WorldPosition(*instance, parent), WorldPosition(*instance, b), Colour(b), Colour(b));
    }
    if (!drawNames)
        return;
    for (uint32_t b = 0; b < tree.m_uNumBranches; ++b) {
        const uint32_t c = Colour(b);
        // The shifts take the bytes from the top down: 0xFFC896FF gives 255, 200, 150, 255.
        const KoDebugPrintColour colour{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                        static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        const char* name = tree.GetBranch(b)->m_pName.get();
        KoDebugPrint(kNameColumn, kNameRow + static_cast<int>(b), colour, "%02i : %s", static_cast<int>(b),
                     name != nullptr ? name : "");
    }
}
