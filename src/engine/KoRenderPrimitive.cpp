/*
 * Frees a primitive's three recorded material lists and nulls each pointer, so a repeated Cleanup
 * skips them.
 */
#include "engine/KoRenderPrimitive.h"

#include <initializer_list>

#include "foundation/memory/GlobalAllocation.h"

void KoRenderPrimitive::Cleanup()
{
    for (ArenaPtr<uint8_t>* list : {&m_pMaterialDList, &m_pBloomMaterialDList, &m_pShadowMaterialDList}) {
        if (*list) {
            mem::Mem2Free(list->get());
            *list = nullptr;
        }
    }
}
