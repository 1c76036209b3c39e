#pragma once

#include "platform/dwc/PeerTransport.h"

// The transport of node 1 in match 9, expecting node 0 at 127.0.0.1:1000,
// as the fuzz target and its seed writer share it.
inline void SetUpTransport(PeerTransport& transport, uint8_t ownNode)
{
    kartd::Digest key{};
    key.fill(0x42);
    transport.Reset(9, key, ownNode);
    transport.SetPeer(ownNode == 0 ? 1 : 0, 0x7F000001, 1000);
}
