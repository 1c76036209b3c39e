#pragma once

#include <cstdint>

#include "platform/rfl/RFL.h"
#include "ui/system/WiiTextureManager.h"

// A player's profile picture: one avatar chosen by its front-end position
// (the console's avatars, then the six defaults), its icon put into a UI
// texture object, and its nickname, kind and creation identifier. The icon
// comes from the application's avatar manager through the avatar hooks.
class NetProfileImage {
public:
    enum StateType : int32_t { STATE_IDLE, STATE_BUSY, STATE_DONE, STATE_ERROR };

    // What kind of avatar was found.
    static constexpr int32_t kConsoleAvatar = 1;
    static constexpr int32_t kDefaultAvatar = 5;
    static constexpr uint32_t kIconSize = 128;
    static constexpr uint32_t kNickNameBytes = 33;

    NetProfileImage();
    NetProfileImage(const NetProfileImage&) = delete;
    NetProfileImage& operator=(const NetProfileImage&) = delete;

    // Chooses the avatar at front-end position `index` and makes its icon;
    // false when there is none there. Done either way.
    bool Init(int index);
    void Reset() { m_eState = STATE_IDLE; }
    void Update() {}
    bool IsDone() const { return m_eState == STATE_DONE; }

    // The icon into the UI texture object of that hash; false without an
    // icon or object.
    bool ApplyToVornToolSprite(uint32_t hash);
    // UTF-8, in a buffer shared by every profile image (the next call
    // overwrites it); empty without an icon. A default avatar is a guest,
    // named in the game's language.
    const char* GetMiiNickName() const;
    // 1 console avatar, 5 default avatar, -1 without an icon.
    int GetMiiDatabaseID() const;
    // The 8 bytes of the avatar's creation identifier into `out`: 1; without
    // an icon 0, `out` untouched.
    int GetMiiCreateID(unsigned char* out) const;

private:
    StateType m_eState = STATE_IDLE;
    const void* m_pIconInfo = nullptr;
    RFLAdditionalInfo m_AdditionInfo{};
    Viff::Texture::TableEntry m_textureInfo{};
    WiiTextureEntry m_textureEntry;
    int32_t m_iDatabaseID = -1;
};
