#pragma once

#include "progress/missions/MissionPluginType.h"

class MissionPlugin;

// A new plugin of `type`, not yet initialised; null for a type out of range.
MissionPlugin* CreateMissionPlugin(MissionPlugin_Type type);
