#pragma once

#include "online/NetLocals.h"

// Local users as the online layer knows them: online, never guests, named
// and identified by the save data's online block.
class NetLocalsWfc : public NetLocals::Platform {
public:
    bool SetupLocal(uint8_t padIndex, NetLocals::Local& local) override;
    bool IsGuest(const NetLocals::Local& local) override;
    bool AreOffline() override;
    bool CanUsersReceiveContent() override;
};
