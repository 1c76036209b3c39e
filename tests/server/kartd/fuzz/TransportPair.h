#pragma once

#include "platform/dwc/PeerTransport.h"

// The transport of one of nodes 0 and 1 in match 9, which share a pair key;
// the other node is expected at 127.0.0.1:1000. The fuzz target and its
// seed writer share it.
inline void SetUpTransport(PeerTransport& transport, uint8_t ownNode)
{
    kartd::Digest key{};
    key.fill(0x42);
    transport.Reset(9, ownNode);
    transport.SetPeer(ownNode == 0 ? 1 : 0, 0x7F000001, 1000, key);
}
