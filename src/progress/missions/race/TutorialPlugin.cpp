#include "progress/missions/race/TutorialPlugin.h"

namespace {

// The tutorial screen's elements. The first is one of the common set too:
// it is asked for twice, as the screen expects.
constexpr uint32_t kTutorialHud[] = {0x63C3B7CFu, 0x45A5B947u, 0xD476FF25u, 0x933756A7u};

} // namespace

void TutorialPlugin::InitState()
{
    eType = eTutorial_Plugin;
    ResetState();
}

void TutorialPlugin::RequestHUD(int racer)
{
    RequestCommonHud(racer);
    for (uint32_t hash : kTutorialHud)
        RequestHudElement(hash, static_cast<uint32_t>(racer), true);
}
