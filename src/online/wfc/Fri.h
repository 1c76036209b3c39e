#pragma once

#include <cstdint>

#include "platform/dwc/DWC.h"

// Friend matches: this console hosts a friend server that its friends see
// in its published status and join by friend slot, or joins a friend's.
// Worker only. Results as match-anyone's (0, -1, -2, -3), and for a join 1000
// when the friend is not hosting and 1001 when its server is full.

enum : int32_t { FRI_ERROR_NOT_HOSTING = 1000, FRI_ERROR_SERVER_FULL = 1001 };

void friInit();
void friExit();
// Hosts for at most `maxPlayers` consoles and publishes game status 1 with
// `data` once the service has set the server up.
int32_t friCreateServer(int32_t unused, const void* data, int32_t length, int32_t maxPlayers);
int32_t friDestroyServer();
int32_t friJoinServer(int32_t friendSlot);
int32_t friLeaveServer();

// The library's callbacks.
void friMatchedCb(DWCError error, BOOL cancel, BOOL self, BOOL isServer, int index, void* param);
void friNewClientCb(int index, void* param);
BOOL friConnectAttemptCb(uint8_t* newClientUserData, void* param);
