#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"

class CCallbackObject;

// What game code draws into a callback object: it registers one of these
// under the id that the object's definition names, and the object hands it
// its screen corners each time it is drawn.
class CVornToolCallbackClass {
public:
    struct Vert {
        float x, y, z; // screen pixels
        float u, v;
        float r, g, b, a; // 0 to 255
    };
    // Top-left, top-right, bottom-right, bottom-left.
    struct PosData {
        Vert verts[4];
    };

    virtual ~CVornToolCallbackClass() = default;
    // The result is not used by the UI runtime.
    virtual bool RenderObject(uint32_t pass, const CCallbackObject* object, const PosData& corners) = 0;
    virtual void PreRenderObject(uint32_t, int, int) {}

    struct TreeHook {
        static VornAVLTree_TreeHook<CVornToolCallbackClass>& Hook(CVornToolCallbackClass* e)
        {
            return e->m_VornAVLTreeHook_TreeHook;
        }
        static uint32_t Key(const CVornToolCallbackClass* e) { return e->m_callbackID; }
    };

    VornAVLTree_TreeHook<CVornToolCallbackClass> m_VornAVLTreeHook_TreeHook;
    uint32_t m_callbackID = 0;
};
