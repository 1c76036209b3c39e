/*
 * Keeps one unowned pointer to the installed host, null until set.
 */
#include "app/input/WiiInputHost.h"

namespace {

WiiInputHost* s_host = nullptr;

} // namespace

void SetWiiInputHost(WiiInputHost* host) { s_host = host; }

WiiInputHost* GetWiiInputHost() { return s_host; }
