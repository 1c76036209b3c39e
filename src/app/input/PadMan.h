#pragma once

#include <cstdint>

#include "platform/controllers/PAD.h"

// GameCube pads, read once per input manager update before the controllers.
// A pad drives the controller of its port number while no remote is on that
// channel.

// One pad: its last record and the edges since the read before.
struct Pad {
    PADStatus pst;
    bool m_bDataValid;
    uint16_t buttonDown;   // pressed since the last read
    uint16_t buttonUp;     // released since the last read
    uint16_t dirs;         // stick directions as bits (kDir*)
    uint16_t dirsNew;
    uint16_t dirsReleased;
    int16_t stickDeltaX, stickDeltaY;
    int16_t substickDeltaX, substickDeltaY;

    // Takes the new record of `port` from PadStatus; true when it is good.
    bool Read(int32_t port);

    // Stick directions beyond a deflection of 48 counts.
    static constexpr uint16_t kDirCUp = 0x0100, kDirCDown = 0x0200, kDirCLeft = 0x0400, kDirCRight = 0x0800;
    static constexpr uint16_t kDirUp = 0x1000, kDirDown = 0x2000, kDirLeft = 0x4000, kDirRight = 0x8000;
};

struct PadMan {
    Pad m_Pad[kPADPorts];
};

extern PADStatus PadStatus[kPADPorts];
extern PadMan* s_pPadMan;
extern int32_t NGCNumValidPads; // pads that answered this step

// Creates the pad manager with four cleared pads, once.
void CreatePadMan();

// Reads all four ports; ports without a pad are reset.
void ReadNGCPads();
