#pragma once

#include <cstdint>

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
};

void SetNetAvatarHooks(const NetAvatarHooks& hooks);
const NetAvatarHooks& GetNetAvatarHooks();
