/*
 * Asks for the HUD elements of the avoid mission for one racer.
 */
#include "progress/missions/skill/AvoidPlugin.h"

namespace {

constexpr uint32_t kAvoidHud[] = {0x63C3B7CFu, 0x0421D308u, 0xC0B70A52u, 0x00B8DC5Cu, 0x45A5B947u, 0x86CB9C80u};

} // namespace

void AvoidPlugin::RequestHUD(int racer) { RequestHudElements(racer, kAvoidHud); }
