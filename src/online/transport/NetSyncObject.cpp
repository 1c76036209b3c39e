/*
 * Routes reliable messages to registered objects. OnNotifyPlayerJoin puts one shared handler on
 * each object's channel for a new peer; that handler reads the id at the front of a message and
 * looks it up in the static list. The list holds plain pointers and owns nothing, so an object
 * must be unregistered before it is destroyed.
 */
#include "online/transport/NetSyncObject.h"

#include <algorithm>

#include "foundation/bits/NetInPacket.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetReliableInManager.h"

std::vector<NetSyncObject*> NetSyncObjectManager::s_ObjectList;

void NetSyncObject::RecvCallback(NetInPacket& payload, void* peer, void*)
{
    // Found by its id among the objects registered now, never through the
    // user data, which may name an object that has left since.
    if (payload.GetBitsLeft() < 32) {
        ++g_NetRejectCounters.truncated;
        return;
    }
    const uint32_t objectId = payload.Read(32);
    for (NetSyncObject* object : NetSyncObjectManager::s_ObjectList) {
        if (object->m_uiObjectId == objectId) {
            // Returns straight after the call: a handler that registers or unregisters objects
            // would invalidate this loop's iterators.
            object->OnReceive(payload, peer);
            return;
        }
    }
}

void NetSyncObjectManager::Register(NetSyncObject* object)
{
    // A second entry for the same object would add its handler twice for each joining peer.
    if (object != nullptr && std::find(s_ObjectList.begin(), s_ObjectList.end(), object) == s_ObjectList.end())
        s_ObjectList.push_back(object);
}

void NetSyncObjectManager::Unregister(NetSyncObject* object)
{
    s_ObjectList.erase(std::remove(s_ObjectList.begin(), s_ObjectList.end(), object), s_ObjectList.end());
}

void NetSyncObjectManager::OnNotifyPlayerJoin(NetReliableInManager& peerInput)
{
    // Covers the objects in the list at the time of the call.
    for (NetSyncObject* object : s_ObjectList)
        peerInput.AddRecvCallback(static_cast<uint8_t>(object->m_uiPacketId), NetSyncObject::RecvCallback, object);
}
