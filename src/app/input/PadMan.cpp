/*
 * Samples the GameCube ports and turns raw records into edges. ReadNGCPads fills the shared
 * PadStatus array, counts the pads that answer and passes ports on to Pad::Read, which compares
 * the new record with the one kept from the read before. Until CreatePadMan has run, only
 * PadStatus, the count and the port resets are kept up.
 */
#include "app/input/PadMan.h"

PADStatus PadStatus[kPADPorts];
PadMan* s_pPadMan = nullptr;
int32_t NGCNumValidPads = 0;

namespace {

constexpr int kDirThreshold = 48;

uint16_t StickDirs(int8_t x, int8_t y, uint16_t up, uint16_t down, uint16_t left, uint16_t right)
{
    uint16_t dirs = 0;
    // The comparison is strict: 48 sets no bit, 49 does, and a diagonal sets two.
    if (x < -kDirThreshold)
        dirs |= left;
    if (x > kDirThreshold)
        dirs |= right;
    if (y < -kDirThreshold)
        dirs |= down;
    if (y > kDirThreshold)
        dirs |= up;
    return dirs;
}

} // namespace

bool Pad::Read(int32_t port)
{
    const PADStatus& s = PadStatus[port];
    const uint16_t newDirs = StickDirs(s.stickX, s.stickY, kDirUp, kDirDown, kDirLeft, kDirRight) |
                             StickDirs(s.cStickX, s.cStickY, kDirCUp, kDirCDown, kDirCLeft, kDirCRight);
    // Both edges need the old dirs, so it is replaced after them: 0x1000 followed by 0x9000 gives
    // dirsNew 0x8000.
    dirsNew = newDirs & ~dirs;
    dirsReleased = dirs & ~newDirs;
    dirs = newDirs;
    buttonDown = s.button & ~pst.button;
    buttonUp = pst.button & ~s.button;
    stickDeltaX = static_cast<int16_t>(s.stickX - pst.stickX);
    stickDeltaY = static_cast<int16_t>(s.stickY - pst.stickY);
    substickDeltaX = static_cast<int16_t>(s.cStickX - pst.cStickX);
    substickDeltaY = static_cast<int16_t>(s.cStickY - pst.cStickY);
    // Replaced only now, because the button edges and stick deltas above compare against the
    // previous record.
    pst = s;
    m_bDataValid = s.err == kPADErrNone;
    return m_bDataValid;
}

void CreatePadMan()
{
    if (s_pPadMan == nullptr)
        s_pPadMan = new PadMan{};
}

void ReadNGCPads()
{
    PADRead(PadStatus);
    PADClamp(PadStatus);
    NGCNumValidPads = 0;
    uint32_t resetMask = 0;
    for (int32_t port = 0; port < kPADPorts; ++port) {
        const int8_t err = PadStatus[port].err;
        if (err == kPADErrNone || err == kPADErrTransfer)
            ++NGCNumValidPads;
        if (err == kPADErrNoController) {
            if (s_pPadMan != nullptr)
                s_pPadMan->m_Pad[port].m_bDataValid = false;
            resetMask |= PADPortBit(port);
        }
        // A transfer error keeps the last good record.
        if (err != kPADErrTransfer && s_pPadMan != nullptr)
            s_pPadMan->m_Pad[port].Read(port);
    }
    if (resetMask != 0) {
        while (!PADReset(resetMask))
            PADRecalibrate(resetMask);
    }
}
