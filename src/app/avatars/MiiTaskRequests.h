#pragma once

#include <cstdint>

#include "foundation/memory/VornSortList.h"
#include "platform/rfl/RFL.h"

// A queued load of the avatars stored in a remote (Miis::UpdateAsync).
struct MiiAsyncTaskRequest {
    enum AsyncTaskType : int32_t {
        eNoTask = -1,
        eControllerStartLoading = 0,
    };

    VornSortListHook<MiiAsyncTaskRequest> m_ListHook;
    AsyncTaskType m_eTask = eNoTask;
    bool m_bDeleteable = true; // deleted when it leaves the queue
    uint32_t m_uLifeTime = 0;  // updates spent in the queue
    int32_t m_WiimoteChannel = 0;
};

// A queued creation the avatar library carries out at the next
// Miis::RenderTextures; m_pDone is the object's m_bDataValid.
struct MiiRenderTaskRequest {
    enum RenderTaskType : int32_t {
        eNoTask = -1,
        eCreateIcon = 0,
        eCreateModel = 1,
    };

    struct IconRequestData {
        void* m_pBuffer;
        RFLDataSource m_Source;
        RFLMiddleDB* m_pMiddleDB;
        uint16_t m_Index;
        RFLExpression m_Expression;
        RFLIconSetting m_Setting;
    };

    struct ModelRequestData {
        RFLCharModel* m_pModel;
        void* m_pModelBuffer;
        RFLDataSource m_Source;
        RFLMiddleDB* m_pMiddleDB;
        uint16_t m_Index;
        uint32_t m_ExpressionFlag;
        RFLResolution m_Resolution;
    };

    VornSortListHook<MiiRenderTaskRequest> m_ListHook;
    RenderTaskType m_eTask = eNoTask;
    bool m_bDeleteable = true;
    bool* m_pDone = nullptr;
    union {
        IconRequestData m_Icon;
        ModelRequestData m_Model;
    };

    MiiRenderTaskRequest() : m_Icon{} {}
};
