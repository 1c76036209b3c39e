#include <algorithm>

#include "app/avatars/Miis.h"
#include "app/display/WiiDisplay.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/DebugTTY.h"
#include "platform/gx/GX.h"

namespace {

// The library draws through the chip's vertex format 2; the engine's own
// layout of it, attribute by attribute.
struct VertexAttribute {
    GXAttr attribute;
    GXCompCnt count;
    GXCompType type;
    uint8_t fraction;
};
constexpr VertexAttribute kVertexFormat2[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_F32, 0},  {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},   {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0}, {GX_VA_TEX0, GX_TEX_ST, GX_S16, 9}, {GX_VA_TEX1, GX_TEX_ST, GX_S16, 9},
    {GX_VA_TEX2, GX_TEX_ST, GX_S16, 9},  {GX_VA_TEX3, GX_TEX_ST, GX_S16, 9}, {GX_VA_TEX4, GX_TEX_ST, GX_S16, 9},
    {GX_VA_TEX5, GX_TEX_ST, GX_S16, 9},  {GX_VA_TEX6, GX_TEX_ST, GX_S16, 9}, {GX_VA_TEX7, GX_TEX_ST, GX_S16, 9},
    {GX_VA_NBT, GX_NRM_NBT, GX_S8, 6},
};

// The frame-buffer square a model of this resolution is drawn in.
uint16_t ModelArea(RFLResolution resolution)
{
    switch (resolution) {
    case RFLResolution_256:
    case RFLResolution_256M:
        return 256;
    case RFLResolution_128:
    case RFLResolution_128M:
        return 128;
    default:
        return 64;
    }
}

// Builds the task's object; false when its avatar is no longer valid (a
// remote removed), which leaves the object without data for good.
bool Build(const MiiRenderTaskRequest& task, uint16_t* width, uint16_t* height)
{
    RFLErrcode result = RFLErrcode_NotAvailable;
    if (task.m_eTask == MiiRenderTaskRequest::eCreateIcon) {
        const MiiRenderTaskRequest::IconRequestData& d = task.m_Icon;
        if (!Miis::IsMiiValid(d.m_Source, d.m_pMiddleDB, d.m_Index))
            return false;
        result = RFLMakeIcon(d.m_pBuffer, d.m_Source, d.m_pMiddleDB, d.m_Index, d.m_Expression, &d.m_Setting);
        *width = d.m_Setting.width;
        *height = d.m_Setting.height;
    } else if (task.m_eTask == MiiRenderTaskRequest::eCreateModel) {
        const MiiRenderTaskRequest::ModelRequestData& d = task.m_Model;
        if (!Miis::IsMiiValid(d.m_Source, d.m_pMiddleDB, d.m_Index))
            return false;
        RFLSetCoordinate(0x10000, 0x100);
        result = RFLInitCharModel(d.m_pModel, d.m_Source, d.m_pMiddleDB, d.m_Index, d.m_pModelBuffer, d.m_Resolution,
                                  d.m_ExpressionFlag & 0xFF);
        *width = *height = ModelArea(d.m_Resolution);
    } else {
        return false;
    }
    if (result == RFLErrcode_Success)
        *task.m_pDone = true;
    return true;
}

// Clears what the library drew by a clearing copy of that area, halved,
// into scratch memory nobody reads.
void ClearDrawnArea(uint32_t width, uint32_t height)
{
    width = std::min<uint32_t>(width, GX_EFB_MAX_WIDTH);
    height = std::min<uint32_t>(height, GX_EFB_MAX_HEIGHT);
    const auto halfWidth = static_cast<uint16_t>((width + 1) / 2);
    const auto halfHeight = static_cast<uint16_t>((height + 1) / 2);
    const uint32_t bytes = GXGetTexBufferSize(halfWidth, halfHeight, GX_CTF_R4, GX_FALSE, 0);
    void* scratch = KoTempAllocMem1(static_cast<int>(bytes));
    if (scratch == nullptr) {
        DebugTTYPrint(tty::kSystem, "Miis: no temporary memory to clear %ux%u after drawing avatars\n", width, height);
        return;
    }
    DispResetCopyClear();
    GXSetTexCopySrc(0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    // The host chip takes the stored (halved) size as the destination.
    GXSetTexCopyDst(halfWidth, halfHeight, GX_CTF_R4, GX_TRUE);
    GXCopyTex(scratch, GX_TRUE);
    GXPixModeSync();
}

} // namespace

void Miis::RenderTextures()
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool workDone = false;
    while (MiiRenderTaskRequest* task = ms_RenderTaskList.GetFirst()) {
        ms_RenderTaskList.Remove(task);
        uint16_t drawnWidth = 0;
        uint16_t drawnHeight = 0;
        if (Build(*task, &drawnWidth, &drawnHeight)) {
            width = std::max<uint32_t>(width, drawnWidth);
            height = std::max<uint32_t>(height, drawnHeight);
            workDone = true;
        }
        if (task->m_bDeleteable)
            delete task; // no retry, whatever the outcome
    }
    if (workDone) {
        GXDrawDone();
        DispInitRVLHardwareState();
        for (const VertexAttribute& a : kVertexFormat2)
            GXSetVtxAttrFmt(GX_VTXFMT2, a.attribute, a.count, a.type, a.fraction);
    }
    if (width > 0 && height > 0)
        ClearDrawnArea(width, height);
}
