#pragma once

#include <cstdint>

#include "platform/gx/GX.h"
#include "platform/rfl/RFL.h"

class MiiIconInfo;
class MiiModelInfo;

// Creates and destroys avatar heads and icons. Creation only takes the
// memory and queues the library's work for the next Miis::RenderTextures.
// Objects are shared: a request for an avatar with the same settings as a
// live object returns that object and counts one more holder.
class MiiManager {
public:
    // Null for an avatar that is not valid (Miis::IsMiiValid) or whose
    // information cannot be read. Heads from the intermediate database are
    // never shared.
    static MiiModelInfo* CreateModel(RFLDataSource source, RFLMiddleDB* database, uint16_t index,
                                     RFLResolution resolution, uint32_t expressionFlag);
    // The background colour counts for sharing only with RFLIconBG_Direct.
    static MiiIconInfo* CreateIcon(RFLDataSource source, RFLMiddleDB* database, uint16_t index, uint16_t width,
                                   uint16_t height, RFLExpression expression, RFLIconBGType bgType, GXColor bgColor,
                                   bool drawXluOnly);
    // Releases one holder: the last frees the object, its memory and its
    // queued creation. False, touching nothing, for an object not live.
    static bool Destroy(MiiModelInfo* model);
    static bool Destroy(MiiIconInfo* icon);
};
