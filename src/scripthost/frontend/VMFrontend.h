#pragma once

#include <span>

#include "scripthost/core/NativeFunctionTable.h"

// The Frontend natives (group 22): front-end scripts start, stop, query
// and call other scripts, talk through the front-end script manager's
// messages, build text (string generators, character arrays), wait, draw
// random numbers, list the registered scripts and read the shop list. The
// rows over the pointer cursors, the remotes' pointers and the screen are
// installed by the application, which alone reaches them.
void InstallFrontendNatives();

namespace VM {

// The text natives (VMFrontend_Text.cpp).
std::span<const NativeBinding> FrontendTextNatives();

} // namespace VM
