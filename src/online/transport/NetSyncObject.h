#pragma once

#include <cstdint>
#include <vector>

class NetInPacket;
class NetReliableInManager;

// An object with a reliable channel of its own on every peer: messages on
// channel `m_uiPacketId` that begin with its 32-bit `m_uiObjectId` reach
// its handler.
class NetSyncObject {
public:
    virtual ~NetSyncObject() = default;

    // The rest of a message for this object, from `peer`.
    virtual void OnReceive(NetInPacket& payload, void* peer) = 0;
    // The reliable handler every peer's channel gets: finds the registered
    // object the message names; nothing when none does.
    static void RecvCallback(NetInPacket& payload, void* peer, void* userData);

    bool m_bIsSetup = false;
    uint32_t m_uiPacketId = 0;
    uint32_t m_uiObjectId = 0;
};

// The registry of synchronised objects. The match tells it of each peer it
// takes on, so that every registered object hears from every peer.
class NetSyncObjectManager {
public:
    static void Register(NetSyncObject* object);
    static void Unregister(NetSyncObject* object);
    static void OnNotifyPlayerJoin(NetReliableInManager& peerInput);

    static std::vector<NetSyncObject*> s_ObjectList;
};
