#pragma once

#include <cstdint>

#include "app/input/VrnInputManager.h"

// The input manager over the console's controllers: four remote channels
// (with the GameCube pad of the same port) and the connection policy.
class VrnInputManagerWii : public VrnInputManager {
public:
    explicit VrnInputManagerWii(int32_t autoTimeoutSeconds) : VrnInputManager(autoTimeoutSeconds) {}

    // Creates the four device controllers and starts the remote libraries.
    bool Initialise() override;
    // Program-driven controllers take the slots from MaxControllers to 15.
    int32_t AddAIController() override;
    // GameCube pads, the controllers, then the connection policy.
    void Update(uint32_t step, uint32_t frame) override;
    void MasterChanged() override;

    // Bit 0 of `mode` is the value; the rest selects the flag: 0 game mode,
    // 2 system mode, 4 allow the swapped layout, 6 allow the sideways D-pad.
    void SetPadMode(uint8_t mode);
    // Sets a device controller's expected device, sideways D-pad and swapped
    // layout, the last two only where allowed.
    void SetPadMode(int32_t controller, uint8_t expectedType, uint8_t dPadRotation, bool swapped);

    bool m_fGameMode = false;
    bool m_fSystemMode = false;
    bool m_fAllowBonkers = true;
    bool m_fAllowDPadRot = true;
};

// Sets up the remote, processed-sample and pad libraries and clears every
// channel record and player lock.
void InitWiiRemoteSys();
