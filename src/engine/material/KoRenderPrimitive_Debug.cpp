// Debug views of primitives: filters by kind, isolation of one primitive or
// a range by draw order with statistics, its bounding volume and wire frame.
#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderVertexStream.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoPlatformInstanceData.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/maths/KoMathsConstants.h"
#include "foundation/maths/KoTrigLookup.h"

bool KoRenderPrimitive::ms_bHideLitPrimitivesEnabled = false;
bool KoRenderPrimitive::ms_bHideSelfIllumPrimitivesEnabled = false;
bool KoRenderPrimitive::ms_bHideDXT1PrimitivesEnabled = false;
bool KoRenderPrimitive::ms_bHideTransparentPrimitivesEnabled = false;
bool KoRenderPrimitive::ms_bHideTexMatrixPrimitivesEnabled = false;
// Both negative turns isolation off. A start below the end is an inclusive range, so 5 and 9
// choose five primitives; otherwise the start alone counts, so 5 and 5, or 5 and -1, choose number
// 5.
int KoRenderPrimitive::ms_PrimNOnlyStart = -1;
int KoRenderPrimitive::ms_PrimNOnlyEnd = -1;
// Draw-order number of the next primitive. It advances only while ms_bGatherInfo is set.
int KoRenderPrimitive::ms_NumPrimRendered = 0;
int KoRenderPrimitive::ms_NumPrims = 0;
int KoRenderPrimitive::ms_NumStrips = 0;
int KoRenderPrimitive::ms_NumVertices = 0;
bool KoRenderPrimitive::ms_bGatherInfo = false;
bool KoRenderPrimitive::ms_bNumVertsValid = false;
// Borrowed from the material's own name, not copied, so it must not be used after that material's
// data is gone.
const char* KoRenderPrimitive::ms_pValidSingleMatName = nullptr;
bool KoRenderPrimitive::ms_bRenderPrimSphereVolume = true;
bool KoRenderPrimitive::ms_bRenderPrimWire = false;
GXColor KoRenderPrimitive::ms_WireColor = {0, 255, 0, 255};
GXColor KoRenderPrimitive::ms_VolumeColor = {255, 0, 0, 127};
bool (*KoRenderPrimitive::ms_pPressedB)() = nullptr;

namespace {

constexpr int kSphereSteps = 16;

// Translucent volumes, Z tested without writing.
void BeginVolume(GXColor colour)
{
    // Nothing is put back here, so callers take an RVL_SavedDrawState first. With depth left
    // unwritten, the volume cannot hide geometry drawn after it.
    RVL_ReleaseAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    RVL_SetFlatColourDrawing();
    GXSetChanMatColor(GX_COLOR0A0, colour);
}

// The cull sphere in object space: strips between rings of latitude.
void DrawSphere(const KoVector4Image& sphere)
{
    // The poles lie along y. Ring 8 of 16 gives theta a quarter turn, so s is 1 and the ring has
    // the full radius at the centre's height; rings 0 and 16 shrink to the poles.
    const auto point = [&](int ring, int segment) {
        const float theta = kTwoPi * 0.5f * static_cast<float>(ring) / kSphereSteps;
        const float phi = kTwoPi * static_cast<float>(segment) / kSphereSteps;
        const float s = KoSinLookup(theta);
        GXPosition3f32(sphere.x + sphere.w * s * KoCosLookup(phi), sphere.y + sphere.w * KoCosLookup(theta),
                       sphere.z + sphere.w * s * KoSinLookup(phi));
    };
    for (int ring = 0; ring < kSphereSteps; ++ring) {
        // 34 vertices: 17 pairs, the last repeating the first to close the band. The count must
        // match what the loop sends.
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 2 * (kSphereSteps + 1));
        for (int segment = 0; segment <= kSphereSteps; ++segment) {
            point(ring, segment);
            point(ring + 1, segment);
        }
        GXEnd();
    }
}

// Two-byte indices are big-endian: bytes 0x01, 0x2C give 300. Other sizes read a single byte.
uint32_t ReadIndex(const uint8_t* bytes, uint8_t size) { return size == 2 ? uint32_t{bytes[0]} << 8 | bytes[1] : bytes[0]; }

} // namespace

bool KoRenderPrimitive::FilteredOut() const
{
    return (ms_bHideLitPrimitivesEnabled && (m_uPrimFlags & (kFlagDiffuseMap | kFlagSpecularMaps)) != 0) ||
           (ms_bHideSelfIllumPrimitivesEnabled && (m_pMaterial->m_uPixelFlags & 0x10) != 0) ||
           (ms_bHideDXT1PrimitivesEnabled && (m_uPrimFlags & kFlagDXT1) != 0) ||
           (ms_bHideTransparentPrimitivesEnabled && (m_uPrimFlags & kFlagTransparent) != 0) ||
           (ms_bHideTexMatrixPrimitivesEnabled && (m_uPrimFlags & kFlagTextureMatrices) != 0);
}

// True when isolation keeps this primitive from the normal draw (not
// chosen, or drawn here as a wire frame).
bool KoRenderPrimitive::IsolatedOut()
{
    if (ms_PrimNOnlyStart < 0 && ms_PrimNOnlyEnd < 0) {
        ms_bNumVertsValid = false;
        return false;
    }
    // While the button is held the primitive draws normally and is not numbered.
    if (ms_pPressedB != nullptr && ms_pPressedB())
        return false;
    // Read before the increment, so primitives that are not chosen still use up a number and the
    // order stays stable as the selection changes.
    const int number = ms_NumPrimRendered;
    if (ms_bGatherInfo)
        ++ms_NumPrimRendered;
    bool chosen = false;
    if (ms_PrimNOnlyStart < ms_PrimNOnlyEnd) {
        chosen = number >= ms_PrimNOnlyStart && number <= ms_PrimNOnlyEnd;
    } else if (number == ms_PrimNOnlyStart) {
        chosen = true;
        ms_pValidSingleMatName = m_pMaterial->m_pName.get();
        // The volume is drawn for a single selection only, not for a range. The oriented box is
        // preferred; the cull sphere stands in when the box is not valid.
        if (ms_bGatherInfo && ms_bRenderPrimSphereVolume) {
            if ((m_uPrimFlags & kFlagObbValid) != 0) {
                RenderBBVolume();
            } else {
                const RVL_SavedDrawState saved;
                BeginVolume(ms_VolumeColor);
                DrawSphere(m_CullSphere);
                saved.Restore();
            }
        }
    }
    if (!chosen)
        return true;
    // Only chosen primitives reach the totals, which add up over a range.
    if (ms_bGatherInfo) {
        ++ms_NumPrims;
        ms_NumStrips += static_cast<int>(m_uNumStrips);
        ms_NumVertices += static_cast<int>(m_uNumVertices);
        ms_bNumVertsValid = true;
    }
    // A skinned primitive falls through to its normal draw even with the wire switch on.
    if (ms_bRenderPrimWire && m_HasSkin == 0) {
        RenderWireFrame();
        return true;
    }
    return false;
}

void KoRenderPrimitive::RenderBBVolume()
{
    const RVL_SavedDrawState saved;
    BeginVolume(ms_VolumeColor);
    // World-space corners through the view matrix alone.
    GXSetCurrentMtx(GX_PNMTX0);
    const KoMatrix44 box = m_ObbTransform.Get();
    const KoVector4 e = m_Extents.Get();
    // The extents are half sizes and the bits of c pick the signs: corner 5 (binary 101) is +x,
    // -y, +z, then taken to world space by the box transform.
    const auto corner = [&](int c) {
        const KoVector4 p = KoVector4((c & 1) != 0 ? e.x : -e.x, (c & 2) != 0 ? e.y : -e.y,
                                      (c & 4) != 0 ? e.z : -e.z, 1.0f)
                                .MatrixMultiply(box);
        GXPosition3f32(p.x, p.y, p.z);
    };
    // Each face as four corners (bit 0 x, bit 1 y, bit 2 z) in strip order.
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                         {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    for (const auto& face : kFaces) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, 4);
        for (int c : face)
            corner(c);
        GXEnd();
    }
    // The view-only matrix must not stay current: DrawSphere, for one, sends object-space points
    // and selects no matrix itself.
    GXSetCurrentMtx(GX_PNMTX1);
    saved.Restore();
}

// The geometry list decoded here: each strip's edges as lines, the chip
// reading the positions by their indices from the primitive's array.
void KoRenderPrimitive::RenderWireFrame()
{
    // Blended positions are brought up to date before the array is pointed at them below.
    KoRenderInstance* instance = KoRenderInstance::ms_pCurrentInstance;
    if (m_uNoBlendWeights != 0 && instance != nullptr)
        BlendVerts(instance);
    const RVL_SavedDrawState saved;
    RVL_ReleaseAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    // With the depth test off, the lines also show through nearer geometry.
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    RVL_SetFlatColourDrawing();
    GXSetChanMatColor(GX_COLOR0A0, ms_WireColor);

    // Where the matrix index and the position index lie in a vertex.
    uint32_t vertexBytes = 0, matrixAt = 0, positionAt = 0;
    const VtxAttributeInfo* position = nullptr;
    bool matrixIndex = false;
    GXClearVtxDesc();
    // Adds up index sizes to find offsets and the vertex stride. A one-byte matrix index, then
    // two-byte position and normal indices, give matrixAt 0, positionAt 1 and vertexBytes 5. Only
    // the first position entry is used.
    for (const VtxAttributeInfo* e = m_pVertexStream->m_pAttributeStreamsInfo.get();
         e->m_Usage != VtxAttributeInfo::kUsageEnd; ++e) {
        if (e->m_Usage == VtxAttributeInfo::kMatrixIndex) {
            matrixIndex = true;
            matrixAt = vertexBytes;
        } else if (position == nullptr && e->m_Usage >= VtxAttributeInfo::kPosition &&
                   e->m_Usage <= VtxAttributeInfo::kPositionAlt2) {
            position = e;
            positionAt = vertexBytes;
        }
        vertexBytes += e->m_IndexSizeBytes;
    }
    // One more byte per vertex in the list; without it the stride would be short and each vertex
    // after the first misread.
    if ((m_uPrimFlags & kFlagExtraTexIndex) != 0)
        vertexBytes += 1;
    // Without an indexed position nothing is drawn, and control goes straight to the restore.
    if (position != nullptr && (position->m_GXIndexSize == GX_INDEX8 || position->m_GXIndexSize == GX_INDEX16)) {
        if (matrixIndex)
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        GXSetVtxDesc(GX_VA_POS, static_cast<GXAttrType>(position->m_GXIndexSize));
        const auto format = static_cast<GXVtxFmt>(m_VtxFormat);
        if (format != GX_VTXFMT2) // the standard compact format holds already
            GXSetVtxAttrFmt(format, GX_VA_POS, static_cast<GXCompCnt>(position->m_GXDataType),
                            static_cast<GXCompType>(position->m_GXDataSizeType), position->m_DataFractShift);
        if (position->m_Usage == VtxAttributeInfo::kBlendedPosition)
            SendPositionArray(instance);
        else
            GXSetArray(GX_VA_POS, position->m_pAttributeStream.get() + position->m_AttributeOffset,
                       position->m_DataStride);
        // Sends just the attributes enabled above, matrix index before position as the chip
        // expects, and drops the vertex's other indices.
        const auto send = [&](const uint8_t* vertex) {
            if (matrixIndex)
                GXMatrixIndex1x8(vertex[matrixAt]);
            const uint32_t index = ReadIndex(vertex + positionAt, position->m_IndexSizeBytes);
            if (position->m_GXIndexSize == GX_INDEX16)
                GXPosition1x16(static_cast<uint16_t>(index));
            else
                GXPosition1x8(static_cast<uint8_t>(index));
        };

        const uint8_t* list = m_pStrippedIndexedDisplayList.get();
        const uint32_t size = m_StrippedIndexedDisplayListSize;
        for (uint32_t at = 0; at < size;) {
            const uint8_t command = list[at];
            // An indexed matrix load: the command byte, a 16-bit array index, then a word whose
            // low 12 bits are the matrix memory address. It is replayed because later strips use
            // the matrix. Four floats make a row, so address 12 becomes row 3, which is GX_PNMTX1.
            if (command == 0x20 && at + 5 <= size) {
                GXLoadPosMtxIndx(static_cast<uint16_t>(ReadIndex(list + at + 1, 2)),
                                 (ReadIndex(list + at + 3, 2) & 0xFFF) / 4);
                at += 5;
            } else if ((command == 0x28 || command == 0x30) && at + 5 <= size) {
                // Indexed loads of the same length, stepped over because flat-coloured lines need
                // only position matrices.
                at += 5;
            } else if ((command & 0xF8) == 0x98 && at + 3 <= size) {
                // The low three bits of a strip command hold the vertex format, which the mask
                // ignores; the count follows in two bytes.
                const uint32_t count = ReadIndex(list + at + 1, 2);
                const uint8_t* vertices = list + at + 3;
                // Dividing the remaining bytes avoids an overflow in count * vertexBytes, and the
                // zero test guards the division. A strip running past the end stops the decoding.
                if (vertexBytes == 0 || count > (size - at - 3) / vertexBytes)
                    break;
                // Strip edges: each vertex to the next and to the one after.
                const uint32_t edges = count < 2 ? 0 : 2 * count - 3;
                // Five vertices give 7 edges, sent as 14 line ends. The limit keeps twice the edge
                // count within GXBegin's 16 bits; a longer strip is stepped over undrawn.
                if (edges > 0 && edges <= 0x7FFF) {
                    GXBegin(GX_LINES, format, static_cast<uint16_t>(2 * edges));
                    for (uint32_t v = 0; v + 1 < count; ++v) {
                        send(vertices + v * vertexBytes);
                        send(vertices + (v + 1) * vertexBytes);
                        // The last pair has no vertex after next, hence 2 * count - 3 edges in
                        // all.
                        if (v + 2 < count) {
                            send(vertices + v * vertexBytes);
                            send(vertices + (v + 2) * vertexBytes);
                        }
                    }
                    GXEnd();
                }
                at += 3 + count * vertexBytes;
            } else {
                // A command cut off by the end of the list also lands here, and the loop runs out
                // byte by byte.
                at += 1; // padding
            }
        }
    }
    saved.Restore();
}
