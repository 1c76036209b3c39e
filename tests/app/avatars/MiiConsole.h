#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../resources/TestDisc.h"
#include "ArcWriter.h"
#include "app/KoPlatformWii.h"
#include "platform/controllers/InputScript.h"
#include "platform/host/SC.h"
#include "platform/os/OSReset.h"
#include "platform/rfl/RFL.h"

// A console avatar whose creation id ends in `id`.
inline RFLAdditionalInfo Avatar(uint8_t id, bool favourite = false)
{
    RFLAdditionalInfo info{};
    std::memcpy(info.name, u"Mii\u00e9", sizeof(u"Mii\u00e9"));
    info.createID = {{0xA0, 1, 2, 3, 4, 5, 6, id}};
    info.favoriteColor = 6;
    info.favorite = favourite ? 1 : 0;
    info.height = info.build = 64;
    return info;
}

// The creation id of default avatar `index`.
inline RFLCreateID DefaultID(uint16_t index)
{
    RFLAdditionalInfo info;
    EXPECT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Default, nullptr, index), RFLErrcode_Success);
    return info.createID;
}

// The platform on a disc holding the avatar library's archive (or, with
// `archive` empty, none); `official` places console avatars first, as the
// console would hold them before the game starts. Miis::Initialise is left
// to the test, as the application's start-up calls it.
class MiiConsole {
public:
    explicit MiiConsole(const std::vector<uint8_t>& archive = MakeAvatarArchive(),
                        const std::vector<std::pair<uint16_t, RFLAdditionalInfo>>& official = {})
    {
        if (!archive.empty())
            m_disc.Write("Resource/System/Mii/RFLRes01.arc", archive);
        m_disc.Write("opening.bnr", std::string(32, 'b'));
        m_disc.Mount();
        for (const auto& [index, info] : official)
            host_rfl::SetOfficialAvatar(index, &info);
        host_sc::Set(host_sc::kDefaults);
        host_os::Reset();
        platform = std::make_unique<KoPlatformWii>();
    }
    ~MiiConsole()
    {
        platform.reset(); // takes the avatars down
        host_input::SetScript(nullptr);
        host_rfl::ClearOfficialAvatars();
        host_os::Reset();
    }
    MiiConsole(const MiiConsole&) = delete;
    MiiConsole& operator=(const MiiConsole&) = delete;

    std::unique_ptr<KoPlatformWii> platform;

private:
    TestDisc m_disc;
};
