#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../scripthost/ScriptHostTest.h"
#include "VrnScriptCompiler.h"

// The front-end package ("Scripts/FrontEndScripts.sbn") of a disc that lets
// the game run for a test of something else: the start-up script alone,
// which waits. The game needs the package (without it the fatal disc
// screen holds every frame) but runs no start-up load, so reads none of the
// files one needs; the optional files it reads as it starts are said
// missing on standard error, and it goes on.
inline std::vector<uint8_t> IdleStartUpPackage()
{
    const VrnScriptCompilation c = VrnScriptCompile("while (true) { yield; }", "bkt_wriststrap.vsc");
    EXPECT_TRUE(c.ok) << c.error;
    return PackageOf("FrontEndScripts", {{"bkt_wriststrap", c.assembly}});
}
