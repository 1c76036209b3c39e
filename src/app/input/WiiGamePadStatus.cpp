/*
 * Turns a remote's latest stored report and pointer sample into button flags and a pixel position.
 * Set picks the channel and hands the tuning to the library; Update then reads only what WiimoteHW
 * already holds, so its result is as fresh as the last sample stored there.
 */
#include "app/input/WiiGamePadStatus.h"

#include "app/input/WiiContInfo.h"
#include "app/input/WiiInputHost.h"
#include "platform/ConsoleArithmetic.h"

// Shared by every remote; a changed value reaches a channel at its next Set.
float WiiGamePadStatus::ms_pos_play_radius = 0.2f;
float WiiGamePadStatus::ms_pos_sensitivity = 0.05f;
float WiiGamePadStatus::ms_hori_play_radius = 0.0f;
float WiiGamePadStatus::ms_hori_sensitivity = 1.0f;
float WiiGamePadStatus::ms_dist_play_radius = 0.0f;
float WiiGamePadStatus::ms_dist_sensitivity = 1.0f;

void WiiGamePadStatus::Set(int32_t channel)
{
    m_iPadNumber = channel;
    KPADSetPosParam(channel, ms_pos_play_radius, ms_pos_sensitivity);
    KPADSetHoriParam(channel, ms_hori_play_radius, ms_hori_sensitivity);
    KPADSetDistParam(channel, ms_dist_play_radius, ms_dist_sensitivity);
    KPADSetAccParam(channel, 0.75f, 0.5f);
    KPADSetBtnRepeat(channel, 0.75f, 0.25f);
}

void WiiGamePadStatus::Update()
{
    // A channel past the four remotes reads as a remote that does nothing.
    static const WiiContInfo kNoRemote{};
    const bool valid = m_iPadNumber >= 0 && m_iPadNumber < kWiiRemoteChannels;
    const WiiContInfo& c = valid ? WiimoteHW[m_iPadNumber] : kNoRemote;
    // The mask keeps the index inside the two-entry history.
    const uint16_t buttons = c.history[c.lastValidRead & 1].button;
    m_a = (buttons & kWPADButtonA) != 0;
    m_b = (buttons & kWPADButtonB) != 0;
    m_c = WiiChannelSettled(c) && WiiChannelPresent(c) && c.type == kWPADDevNunchuk && (buttons & kWPADButtonC) != 0;
    m_1 = (buttons & kWPADButton1) != 0;
    m_2 = (buttons & kWPADButton2) != 0;

    // Each axis spans its own side of the screen: -1 at the left or top
    // edge, +1 at the right or bottom one.
    WiiInputHost* host = GetWiiInputHost();
    const int32_t halfWidth = (host != nullptr ? host->GetScreenWidth() : 0) >> 1;
    const int32_t halfHeight = (host != nullptr ? host->GetScreenHeight() : 0) >> 1;
    const KPADVec2 pos = c.Kpads[0].pos;
    // With width 640, a pos.x of 0.5 gives 1.5 * 320 = 480. Nothing is clamped, so a pos beyond 1
    // lands off the screen; without a host both halves are 0 and so is the position.
    m_x = FloatToS32((1.0f + pos.x) * static_cast<float>(halfWidth));
    m_y = FloatToS32((1.0f + pos.y) * static_cast<float>(halfHeight));
}
