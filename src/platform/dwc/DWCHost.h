#pragma once

#include <cstdint>

// Where the online-service library finds the service: a host setting
// (--online ADDR:PORT), 127.0.0.1 and the service's default port unless set.
// The address is a numeric IPv4 address.
bool DWCHostSetService(const char* address, uint16_t port);

// One console's library state. A host running several consoles in one
// process (the service's tests) detaches the current one before DWC_Init
// makes the next, and attaches whichever it drives.
struct DWCHostState;
// Takes the current state out (null before DWC_Init); DWC_Init may run again.
DWCHostState* DWCHostDetach();
// Makes a detached state current; the current one must have been detached.
void DWCHostAttach(DWCHostState* state);

// Whether the service's address is a loopback one (peer datagrams then stay
// on loopback too).
bool DWCHostServiceIsLoopback();
// Peer datagrams the current console refused, by PeerTransport::Reject.
uint32_t DWCHostPeerRejected(int reason);
// Peer datagrams refused over the whole run, by PeerTransport::Reject, and
// the reasons' names for a report.
uint32_t DWCHostPeerRejectedInRun(int reason);
const char* DWCHostPeerRejectName(int reason);

// How long a request may wait for the service's answer before the
// connection is given up with DWC_ECODE_TIMEOUT (10 s unless set).
void DWCHostSetReplyTimeout(uint32_t milliseconds);
// How long a signed-in console may say nothing to the service before it
// sends a keep-alive (30 s unless set): the service closes a connection
// that stays silent past its idle limit.
void DWCHostSetKeepAlive(uint32_t milliseconds);
// Why the current console's signed-in link was lost, in words (as the
// service said it when it said why); null while none was lost since the
// last login began.
const char* DWCHostLinkLost();
// Any thread: every wait on the service ends at the next processing call
// with a network error, so that a worker blocked on it can stop; false
// lets the service be used again.
void DWCHostCancel(bool cancel);
