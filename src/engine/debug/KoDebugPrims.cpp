/*
 * Queues coloured debug lines and triangles as ready-made display lists and plays them back later.
 * The drawing calls reserve room in the current batch's set and write their vertices straight into
 * its buffer. Debug_InitDebugPrims must have run before anything can be queued.
 * Debug_FlushBatchedPrims draws both batches but empties neither, so each batch's owner has to
 * call Debug_ResetBatchedPrims before queueing a new frame's shapes.
 */
#include "engine/debug/KoDebugPrims.h"

#include <cmath>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/state/KoHWRenderState.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "platform/gx/GX.h"

// Zeroed at program start, so calls made before the buffers exist find a null pBuffer and are
// dropped.
sPrimage s2dLines[kDebugBatches];
sPrimage s3dLines[kDebugBatches];
sPrimage s2dTris[kDebugBatches];
sPrimage s3dTris[kDebugBatches];
uint32_t g_iCurrentBatch = 0;

namespace {

// Three 4-byte floats and a 4-byte colour. It must agree with what StoreVertex writes and with the
// attributes enabled in SendCommonState.
constexpr uint32_t kVertexBytes = 16;
// A draw command holds the primitive type in its upper five bits and the vertex format in the
// lower three, so format 1 makes this 0x91 and the line command 0xA9.
constexpr uint8_t kTrianglesCommand = 0x90 | GX_VTXFMT1;
constexpr uint8_t kLinesCommand = 0xA8 | GX_VTXFMT1;

// The four sets with their capacities in batches 0 and 1.
struct SetInfo {
    sPrimage* sets;
    uint32_t capacity[kDebugBatches];
};
constexpr SetInfo kSets[] = {
    {s2dLines, {256, 128}},
    {s3dLines, {4096, 1024}},
    {s2dTris, {128, 128}},
    {s3dTris, {4096, 256}},
};

// The 12 box edges as corner pairs.
constexpr int g_boxLinePairs[24] = {0, 1, 2, 3, 0, 2, 1, 3, 4, 5, 6, 7, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};

// Room for k vertices in the current batch's set, or null: a set never
// holds more than its capacity less one, and a call never queues part of
// its shape.
uint8_t* Reserve(sPrimage* sets, uint32_t k)
{
    sPrimage& set = sets[g_iCurrentBatch];
    // A line set of capacity 128 stops at 126 vertices, since 126 + 2 is no longer below 128. A
    // set without a buffer refuses everything.
    if (set.pBuffer == nullptr || set.vertsUsed + k >= set.maxVerts)
        return nullptr;
    uint8_t* at = set.pBuffer + kRawListHeaderBytes + kVertexBytes * set.vertsUsed;
    set.vertsUsed += k;
    return at;
}

// The cursor is passed by reference, so successive calls write successive vertices.
void StoreVertex(uint8_t*& p, float x, float y, float z, uint32_t colour)
{
    KoStoreVertexFloat(p, x);
    KoStoreVertexFloat(p, y);
    KoStoreVertexFloat(p, z);
    KoStoreVertexColour(p, colour);
}

void StoreVertex(uint8_t*& p, const KoVector3& v, uint32_t colour)
{
    StoreVertex(p, v.GetXAsFloat(), v.GetYAsFloat(), v.GetZAsFloat(), colour);
}

// Each edge joins two corners whose indices differ in a single bit. Any numbering that gives each
// axis its own bit therefore works, and the two box calls use different ones.
void QueueBoxEdges(const KoVector3 (&corners)[8], uint32_t colour)
{
    uint8_t* p = Reserve(s3dLines, 24);
    if (p == nullptr)
        return;
    for (const int corner : g_boxLinePairs)
        StoreVertex(p, corners[corner], colour);
}

// A point (w = 1) times a row-vector matrix.
KoVector3 TransformPoint(const KoMatrix44& m, float x, float y, float z)
{
    const KoVector4& rx = m.GetRowX();
    const KoVector4& ry = m.GetRowY();
    const KoVector4& rz = m.GetRowZ();
    const KoVector4& rw = m.GetRowW();
    // The translation sits in row W. The resulting w is not computed, so the matrices must be
    // affine.
    return KoVector3(x * rx.GetXAsFloat() + y * ry.GetXAsFloat() + z * rz.GetXAsFloat() + rw.GetXAsFloat(),
                     x * rx.GetYAsFloat() + y * ry.GetYAsFloat() + z * rz.GetYAsFloat() + rw.GetYAsFloat(),
                     x * rx.GetZAsFloat() + y * ry.GetZAsFloat() + z * rz.GetZAsFloat() + rw.GetZAsFloat());
}

void Play(sPrimage& set, uint8_t command)
{
    // The end is worked out from the count at play time, as queueing writes nothing after the last
    // vertex. The largest capacity, 4096, fits the 16-bit count.
    uint8_t* end = set.pBuffer + kRawListHeaderBytes + kVertexBytes * set.vertsUsed;
    KoPlayRawDisplayList(set.pBuffer, command, static_cast<uint16_t>(set.vertsUsed), end);
}

// Untextured vertex colours, alpha-blended, depth-tested without writes.
void SendCommonState()
{
    // Queued 3D vertices are in world space, so slot 0, the view matrix alone, is the right one.
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    RVL_ReleaseAlphaTest();
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // With the first three inputs zero, the stage passes on its fourth, the interpolated vertex
    // colour; the alpha line does the same.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    // Lighting is off and the material comes from the vertex, so the queued colour arrives
    // unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

} // namespace

void Debug_InitDebugPrims(bool)
{
    // A second start-up (tests start the console many times) gives the first
    // buffers back.
    Debug_DeleteDebugPrims();
    for (const SetInfo& info : kSets) {
        for (uint32_t batch = 0; batch < kDebugBatches; ++batch) {
            sPrimage& set = info.sets[batch];
            // Header, vertices, closing bytes and room to align to 32.
            const uint32_t bytes = info.capacity[batch] * kVertexBytes + 76;
            set.pAllocedBuffer = static_cast<uint8_t*>(g_pDebugHeapWii->CustomAlignLow(bytes, 32, false));
            // The negated address masked with 31 is the distance to the next multiple of 32: an
            // address ending in 0x64 moves up 28 bytes to 0x80, an aligned one stays. The original
            // pointer is kept because Free needs it.
            set.pBuffer = set.pAllocedBuffer == nullptr
                              ? nullptr
                              : set.pAllocedBuffer + (-reinterpret_cast<uintptr_t>(set.pAllocedBuffer) & 31);
            // After a failed allocation the capacity is zero, and Reserve turns drawing calls for
            // this set away.
            set.maxVerts = set.pBuffer == nullptr ? 0 : info.capacity[batch];
            set.vertsUsed = 0;
        }
    }
}

// Also works before the first start-up or twice in a row: null buffers are skipped, and clearing
// the whole set removes the stale pointers and counts.
void Debug_DeleteDebugPrims()
{
    for (const SetInfo& info : kSets) {
        for (uint32_t batch = 0; batch < kDebugBatches; ++batch) {
            sPrimage& set = info.sets[batch];
            if (set.pAllocedBuffer != nullptr)
                g_pDebugHeapWii->Free(set.pAllocedBuffer);
            set = sPrimage{};
        }
    }
}

// The choice holds for all later drawing calls until changed again, so code that switches batches
// should switch back.
void Debug_SetBatch(unsigned int batch)
{
    if (batch < kDebugBatches)
        g_iCurrentBatch = batch;
}

void Debug_ResetBatchedPrims(unsigned int batch)
{
    if (batch >= kDebugBatches)
        return;
    // Only the counts go back to zero; the buffers stay and are overwritten from the start.
    for (const SetInfo& info : kSets)
        info.sets[batch].vertsUsed = 0;
}

void Debug_FlushBatchedPrims()
{
    // The shared state is sent once, before the first batch with content, so a flush with nothing
    // queued leaves the hardware state alone.
    bool stateSent = false;
    for (uint32_t batch = 0; batch < kDebugBatches; ++batch) {
        const bool has3d = s3dLines[batch].vertsUsed != 0 || s3dTris[batch].vertsUsed != 0;
        const bool has2d = s2dLines[batch].vertsUsed != 0 || s2dTris[batch].vertsUsed != 0;
        if (!has3d && !has2d)
            continue;
        if (!stateSent) {
            SendCommonState();
            stateSent = true;
        }
        if (has3d) {
            // Needed for each batch, since the 2D part of the previous one may have left the
            // screen projection loaded.
            AppFunctions::GetCurrentCamera()->SetHardwareCamera();
            KoMatrix44 identity;
            identity.SetToIdentity();
            g_hwCamera.SetWorldMatrix(identity);
            // Turns depth testing back on after an earlier batch's 2D part switched it off.
            RVL_SetZModeCached(true, GX_LEQUAL, false);
            // Triangles go first so that lines blend over them; with depth writes off, the later
            // drawing ends up on top where both pass the test.
            if (s3dTris[batch].vertsUsed != 0)
                Play(s3dTris[batch], kTrianglesCommand);
            if (s3dLines[batch].vertsUsed != 0)
                Play(s3dLines[batch], kLinesCommand);
        }
        if (has2d) {
            KoSetDebugScreenProjection();
            // Without a depth test 2D shapes cover the scene, whatever depth it left behind.
            RVL_SetZModeCached(false, GX_LEQUAL, false);
            if (s2dTris[batch].vertsUsed != 0)
                Play(s2dTris[batch], kTrianglesCommand);
            if (s2dLines[batch].vertsUsed != 0)
                Play(s2dLines[batch], kLinesCommand);
        }
    }
}

void Debug_DrawLine3D(const KoVector3& from, const KoVector3& to, unsigned int fromColour, unsigned int toColour)
{
    uint8_t* p = Reserve(s3dLines, 2);
    if (p == nullptr)
        return;
    StoreVertex(p, from, fromColour);
    StoreVertex(p, to, toColour);
}

void Debug_DrawTri3D(const KoVector3& a, const KoVector3& b, const KoVector3& c, unsigned int colour)
{
    uint8_t* p = Reserve(s3dTris, 3);
    if (p == nullptr)
        return;
    StoreVertex(p, a, colour);
    StoreVertex(p, b, colour);
    StoreVertex(p, c, colour);
}

void Debug_DrawAabb3D(const KoVector3& min, const KoVector3& max, unsigned int colour)
{
    KoVector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the index picks x, bit 1 y and bit 2 z, so corner 5 is (max x, min y, max z).
        corners[i] = KoVector3((i & 1) != 0 ? max.GetXAsFloat() : min.GetXAsFloat(),
                               (i & 2) != 0 ? max.GetYAsFloat() : min.GetYAsFloat(),
                               (i & 4) != 0 ? max.GetZAsFloat() : min.GetZAsFloat());
    }
    QueueBoxEdges(corners, colour);
}

void Debug_DrawOOBB(const KoMatrix44& outer, const KoMatrix44& inner, const KoVector4& extents, unsigned int colour)
{
    KoVector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Here bit 2 picks x and bit 0 z: corner 4 is (+x, -y, -z) before placement.
        const float x = (i & 4) != 0 ? extents.GetXAsFloat() : -extents.GetXAsFloat();
        const float y = (i & 2) != 0 ? extents.GetYAsFloat() : -extents.GetYAsFloat();
        const float z = (i & 1) != 0 ? extents.GetZAsFloat() : -extents.GetZAsFloat();
        const KoVector3 placed = TransformPoint(inner, x, y, z);
        corners[i] = TransformPoint(outer, placed.GetXAsFloat(), placed.GetYAsFloat(), placed.GetZAsFloat());
    }
    QueueBoxEdges(corners, colour);
}

void Debug_DrawRect2D(float x, float y, float width, float height, unsigned int colour)
{
    // All six vertices are reserved together, so a nearly full set drops the rectangle rather than
    // half of it. The triangles share the diagonal from (x, y) to (right, bottom).
    uint8_t* p = Reserve(s2dTris, 6);
    if (p == nullptr)
        return;
    const float right = x + width;
    const float bottom = y + height;
    StoreVertex(p, x, y, 0.0f, colour);
    StoreVertex(p, right, y, 0.0f, colour);
    StoreVertex(p, right, bottom, 0.0f, colour);
    StoreVertex(p, x, y, 0.0f, colour);
    StoreVertex(p, right, bottom, 0.0f, colour);
    StoreVertex(p, x, bottom, 0.0f, colour);
}

void Debug_DrawLine2D(float x0, float y0, float x1, float y1, unsigned int colour)
{
    uint8_t* p = Reserve(s2dLines, 2);
    if (p == nullptr)
        return;
    StoreVertex(p, x0, y0, 0.0f, colour);
    StoreVertex(p, x1, y1, 0.0f, colour);
}

void Debug_DrawSphere3d(float x, float y, float z, float radius, unsigned int col)
{
    // The ring at 90 degrees from the pole: the horizontal plane through the
    // centre.
    constexpr float kQuarterTurn = 1.5707964f;
    // 30 degrees, so 12 steps close the circle up to rounding. With radius 2 about (0, 5, 0), the
    // first segment runs from (2, 5, 0) to about (1.732, 5, 1).
    constexpr float kStep = 0.523599f;
    const float ringRadius = radius * std::sin(kQuarterTurn);
    const float ringY = y + radius * std::cos(kQuarterTurn);
    float angle = 0.0f;
    for (int i = 1; i <= 12; ++i) {
        const float next = angle + kStep;
        uint8_t* p = Reserve(s3dLines, 2);
        if (p != nullptr) {
            StoreVertex(p, x + ringRadius * std::cos(angle), ringY, z + ringRadius * std::sin(angle), col);
            StoreVertex(p, x + ringRadius * std::cos(next), ringY, z + ringRadius * std::sin(next), col);
        }
        // Advances even when a segment found no room, so the others keep their places.
        angle = next;
    }
}

void Begin2DHook()
{
    // The avatars' texture and model test drawings would go here; they draw
    // nothing.
}

// Queued 3D shapes are not drawn at this point; they wait for Debug_FlushBatchedPrims.
void DebugEndViewPort3DHook() {}
