#pragma once

#include <gtest/gtest.h>

#include "online/wfc/Wfc.h"

// The online layer started for one test and stopped after it.
struct WfcLayer : ::testing::Test {
    WfcLayer() { wfcInit(); }
    ~WfcLayer() override { wfcExit(); }

    // Pumps frames until no command is outstanding; false when 100 frames
    // were not enough.
    static bool PumpUntilIdle()
    {
        for (int frame = 0; frame < 100; ++frame) {
            if (!wfcIsBusy(nullptr))
                return true;
            wfcUpdate();
        }
        return false;
    }
};
