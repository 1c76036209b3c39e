#pragma once

#include <cstdint>

// One remote's pointer as a screen position in pixels, with a few of its
// buttons: a short-lived value, filled by Set and then Update.
class WiiGamePadStatus {
public:
    // Binds the status to remote `channel` and sets that remote's pointer
    // processing (the tuning below).
    void Set(int32_t channel);
    // Reads the remote's newest report and pointer sample. Both axes scale by
    // half the screen width: (1 + pos) * width / 2.
    void Update();

    // Pointer tuning: play radius and sensitivity of position, horizon and distance.
    static float ms_pos_play_radius;
    static float ms_pos_sensitivity;
    static float ms_hori_play_radius;
    static float ms_hori_sensitivity;
    static float ms_dist_play_radius;
    static float ms_dist_sensitivity;

    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_a = false;
    bool m_b = false;
    bool m_c = false; // only from a settled nunchuk
    bool m_1 = false;
    bool m_2 = false;
    int32_t m_iPadNumber = 0;
};
