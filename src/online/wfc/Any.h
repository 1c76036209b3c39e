#pragma once

#include <cstdint>

#include "platform/dwc/DWC.h"

// Match-anyone: the online service pairs this console with others of the
// same game whose match key "bkt_filter" is equal. Worker only, except
// anySetAcceptConnections. Results: 0 success, -1 not online, -2 the
// connection state is not idle, -3 a player count outside 1-8.

inline constexpr int32_t kAnyMaxPlayers = 8;

void anyInit();
void anyExit();
// Searches until matched or cancelled (a cancel ends it with 0).
int32_t anyStart(int32_t players, int32_t filter, const uint8_t* connectionUserData4);
int32_t anyEnd();
// Whether new consoles may join; main thread, read by the worker.
void anySetAcceptConnections(bool accept);

// The library's callbacks.
void anyMatchedCb(DWCError error, BOOL cancel, BOOL self, BOOL isServer, int index, void* param);
void anyNewClientCb(int index, void* param);
int anyEvalPlayerCb(int index, void* param);
BOOL anyConnectAttemptCb(uint8_t* newClientUserData, void* param);
