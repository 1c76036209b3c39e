/*
 * Turns a front-end position into an avatar and passes its icon and identity on to the UI. Init
 * comes first: it picks the avatar and fills m_iDatabaseID, m_AdditionInfo and m_pIconInfo, which
 * the other methods only read. A null m_pIconInfo makes them report failure, an empty name or -1,
 * even when Init did find an avatar. The avatar hooks may be unset, so each is tested before it is
 * called.
 */
#include "online/profile/NetProfileImage.h"

#include <cstdio>
#include <cstring>

#include "online/NetAvatarHooks.h"
#include "resources/loading/ResourceManager.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/viff/ViffUtf.h"

namespace {

constexpr uint16_t kDefaultAvatars = 6;
constexpr uint32_t kMaxPosition = 100;
constexpr uint32_t kRgb5A3 = 4;

char s_nickName[NetProfileImage::kNickNameBytes];

const char* GuestName(eLanguage language)
{
    switch (language) {
    case French:
        return "INVIT\xC3\x89";
    case Italian:
        return "OSPITE";
    case German:
        return "GAST";
    case Spanish:
        return "INVITADO";
    default:
        return "GUEST";
    }
}

} // namespace

// The entry is given the address of this object's own m_textureInfo, the structure
// ApplyToVornToolSprite fills before it passes the entry on.
NetProfileImage::NetProfileImage() : m_textureEntry(&m_textureInfo) {}

bool NetProfileImage::Init(int index)
{
    m_iDatabaseID = -1;
    const uint16_t available = RFLGetAvailableOfficialDataNum();
    // An index of -1 wraps to 65535 here, so it fails both range tests below and Init returns
    // false.
    const uint16_t position = static_cast<uint16_t>(index);
    const NetAvatarHooks& hooks = GetNetAvatarHooks();
    RFLDataSource source = RFLDataSource_Official;
    uint16_t avatar = 0;
    // With 3 console avatars, positions 0 to 2 are theirs, 3 to 8 become defaults 0 to 5, and 9
    // finds nothing. A console position without a usable stored entry does not fall back to a
    // default.
    if (available > 0 && position < available) {
        const int8_t stored = hooks.frontEndDatabaseIndex != nullptr ? hooks.frontEndDatabaseIndex(position) : -1;
        if (stored >= 0 && RFLIsAvailableOfficialData(static_cast<uint16_t>(stored))) {
            avatar = static_cast<uint16_t>(stored);
            m_iDatabaseID = kConsoleAvatar;
        }
    } else if (position < kMaxPosition && static_cast<uint16_t>(position - available) < kDefaultAvatars) {
        source = RFLDataSource_Default;
        avatar = static_cast<uint16_t>(position - available);
        m_iDatabaseID = kDefaultAvatar;
    }
    m_eState = STATE_DONE;
    if (m_iDatabaseID < 0)
        return false;
    // The result stays true if this step fails: true means an avatar was found, not that its icon
    // exists.
    if (RFLGetAdditionalInfo(&m_AdditionInfo, source, nullptr, avatar) == RFLErrcode_Success && hooks.createIcon)
        m_pIconInfo = hooks.createIcon(source, avatar, kIconSize, kIconSize, RFLExp_Normal, RFLIconBG_Favorite,
                                       GXColor{0xFF, 0x00, 0x00, 0x00});
    return true;
}

bool NetProfileImage::ApplyToVornToolSprite(uint32_t hash)
{
    const NetAvatarHooks& hooks = GetNetAvatarHooks();
    if (m_pIconInfo == nullptr || hooks.iconTexture == nullptr)
        return false;
    CTextureObject* object = g_object_manager.GetTextureObject(hash);
    if (object == nullptr)
        return false;
    uint16_t width = 0, height = 0;
    void* texels = nullptr;
    hooks.iconTexture(m_pIconInfo, &width, &height, &texels);
    m_textureInfo.AlphaType = kRgb5A3;
    m_textureInfo.Width = width;
    m_textureInfo.ImageWidth = width;
    m_textureInfo.Height = height;
    m_textureInfo.ImageHeight = height;
    // Only the pointer is kept, so the pixels must outlive the texture's use of them.
    m_textureInfo.Image = static_cast<char*>(texels);
    m_textureInfo.u0 = 1.0f;
    m_textureInfo.v0 = 1.0f;
    m_textureInfo.AlphaOffset = 0;
    return object->SetNewTexture(&m_textureEntry);
}

const char* NetProfileImage::GetMiiNickName() const
{
    if (m_pIconInfo == nullptr)
        return "";
    std::memset(s_nickName, 0, sizeof s_nickName);
    if (m_iDatabaseID == kDefaultAvatar) {
        // Without a resource manager the language is unknown and the guest's name stays empty.
        if (ResourceManager::s_pResourceManager != nullptr)
            std::snprintf(s_nickName, sizeof s_nickName, "%s",
                          GuestName(ResourceManager::s_pResourceManager->GetLanguage()));
        return s_nickName;
    }
    // The library pads the name with zeros but need not terminate it.
    char16_t name[RFL_NAME_LEN + 1] = {};
    // The extra zeroed element of `name` ends the string even when the avatar's name fills its
    // whole field.
    std::memcpy(name, m_AdditionInfo.name, sizeof m_AdditionInfo.name);
    utf16_to_utf8(s_nickName, sizeof s_nickName, name);
    return s_nickName;
}

int NetProfileImage::GetMiiDatabaseID() const { return m_pIconInfo != nullptr ? m_iDatabaseID : -1; }

int NetProfileImage::GetMiiCreateID(unsigned char* out) const
{
    if (m_pIconInfo == nullptr)
        return 0;
    std::memcpy(out, m_AdditionInfo.createID.data, sizeof m_AdditionInfo.createID.data);
    return 1;
}
