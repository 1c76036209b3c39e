#pragma once

#include <cstdint>

#include "platform/gx/GX.h"
#include "platform/rfl/RFL.h"

// The avatars a match exchanges belong to the application, which sets these
// at start-up; unset, no console sends or keeps avatar data.
struct NetAvatarHooks {
    static constexpr uint32_t kStoreDataBytes = 76;

    enum class Store : uint8_t {
        None,   // the player has no avatar to send
        Failed, // it has one, but its data could not be read
        Read,   // `data` holds its 76 bytes
    };

    // The store data of the avatar a local player picked (its database and
    // index as the player record keeps them).
    Store (*getStoreData)(uint8_t selectedDBIndex, uint8_t selectedMiiIndex, uint8_t* data) = nullptr;
    // Recreates network avatar database `slot` (0-6) and adds the 76 bytes
    // to it; the application checks them before keeping them.
    void (*storeNetworkData)(uint32_t slot, const uint8_t* data) = nullptr;

    // The profile picture's avatar: the console avatar index at a front-end
    // position (negative for none), and an icon made by the avatar manager
    // (null when it cannot make one); the icon's texture: its size and its
    // texels in the arena.
    int8_t (*frontEndDatabaseIndex)(uint32_t position) = nullptr;
    const void* (*createIcon)(RFLDataSource source, uint16_t index, uint16_t width, uint16_t height,
                              RFLExpression expression, RFLIconBGType background, GXColor colour) = nullptr;
    void (*iconTexture)(const void* icon, uint16_t* width, uint16_t* height, void** texels) = nullptr;
};

void SetNetAvatarHooks(const NetAvatarHooks& hooks);
const NetAvatarHooks& GetNetAvatarHooks();
