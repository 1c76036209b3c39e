#pragma once

#include <cstdint>

#include "online/NetTypes.h"

// The console's voice engine. This console has none: users are registered
// and unregistered with it for nothing, and no one ever talks or wears a
// headset. The bookkeeping around it runs in full all the same, and an
// engine that captures and plays voice would override these.
class NetVoiceEngine {
public:
    virtual ~NetVoiceEngine() = default;
    virtual void Reset() {}
    virtual void AddLocalUser(uint8_t) {}
    virtual void RemoveLocalUser(uint8_t) {}
    virtual void AddRemoteUser(NetOnlineId) {}
    virtual void RemoveRemoteUser(NetOnlineId) {}
    virtual bool IsHeadset(uint8_t) const { return false; }
    virtual bool IsLocalTalking(uint8_t) const { return false; }
    virtual bool IsRemoteTalking(NetOnlineId) const { return false; }
};
