#pragma once

#include <cstdint>

// The socket library as the worker starts it: its memory is a managed area of
// 64 KB (at most 64 blocks) from the second pool.

void socInit();
void socExit();
// Brings the network connection up: 0, or the network start-up error code.
int32_t socConnectAp();
// Takes it down as far as this layer owns it; sockets others hold stay open.
int32_t socDisconnectAp();
