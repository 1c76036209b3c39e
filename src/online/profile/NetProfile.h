#pragma once

#include <cstdint>

// The player's online profile record; this console's service keeps none, so
// nothing sets or reads its state.
struct NetProfile {
    enum eState : int32_t { eState_Idle, eState_Busy, eState_Done, eState_Error };

    eState m_eState = eState_Idle;
    int32_t m_iErrorCode = 0;
};
