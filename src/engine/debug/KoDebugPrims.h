#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// Debug geometry any code may queue at any time during a frame: each call
// only appends 16-byte vertices (x, y, z floats and the colour 0xRRGGBBAA,
// big-endian as the chip reads them) to a fixed buffer that already is a raw
// display list, and the frame's flush plays each non-empty buffer with one
// call. Batch 1 collects what the game update queues and batch 0 what drawing
// queues, so each can be emptied on its own schedule. A full set drops whole
// calls silently.

// One vertex set of a batch.
struct sPrimage {
    uint32_t maxVerts;
    uint32_t vertsUsed;
    uint8_t* pAllocedBuffer; // from the debug heap
    uint8_t* pBuffer;        // the allocation rounded up to 32 bytes: the list
};

inline constexpr uint32_t kDebugBatches = 2;
extern sPrimage s2dLines[kDebugBatches];
extern sPrimage s3dLines[kDebugBatches];
extern sPrimage s2dTris[kDebugBatches];
extern sPrimage s3dTris[kDebugBatches];
// The batch the drawing calls fill.
extern uint32_t g_iCurrentBatch;

// Allocates the eight buffers from the debug heap, giving back any earlier
// ones (the flag changes nothing).
void Debug_InitDebugPrims(bool unused);
void Debug_DeleteDebugPrims();
// Batches other than 0 and 1 are ignored.
void Debug_SetBatch(unsigned int batch);
void Debug_ResetBatchedPrims(unsigned int batch);
// Plays both batches; the counts stay, so a second flush draws them again.
// Leaves the projection orthographic when it drew 2D geometry.
void Debug_FlushBatchedPrims();

void Debug_DrawLine3D(const KoVector3& from, const KoVector3& to, unsigned int fromColour, unsigned int toColour);
void Debug_DrawTri3D(const KoVector3& a, const KoVector3& b, const KoVector3& c, unsigned int colour);
// The 12 edges of the axis-aligned box (24 vertices).
void Debug_DrawAabb3D(const KoVector3& min, const KoVector3& max, unsigned int colour);
// The 12 edges of the box of half-extents `extents` about the origin, each
// corner placed by `inner` and then by `outer`.
void Debug_DrawOOBB(const KoMatrix44& outer, const KoMatrix44& inner, const KoVector4& extents, unsigned int colour);
// A screen rectangle in pixels as two triangles at z = 0.
void Debug_DrawRect2D(float x, float y, float width, float height, unsigned int colour);
// A screen line in pixels at z = 0.
void Debug_DrawLine2D(float x0, float y0, float x1, float y1, unsigned int colour);
// A horizontal circle through the centre in 12 segments, each reserved alone.
void Debug_DrawSphere3d(float x, float y, float z, float radius, unsigned int col);

// Called at the end of every 2D scene, after the debug text.
void Begin2DHook();
// Called at the end of each 3D viewport.
void DebugEndViewPort3DHook();
