#pragma once

#include <cstdint>

#include "track/nav/NavObjectInfo.h"

class AnimAudioData;

// What a profile is for: the model tree (a column of the item profile
// workbook) and the sheet it came from. Profiles form one list.
struct ItemProfile_Base {
    char m_szModelTreeName[128] = {}; // at most 127 characters
    uint32_t m_uiModelTreeNameHash = 0;
    uint32_t m_uiSheet = 0; // name hash of the worksheet
    ItemProfile_Base* m_pNext = nullptr;
};

// How the rest of the game treats the items of one model: as the AI
// drivers see them, whether they follow the racing line, their sound pool,
// and how they meet weapons and shields.
struct ItemProfile : ItemProfile_Base {
    bool m_bHasNavTracker = false;
    uint32_t m_uiNavTrackerCollisionObjectName = 0; // the object the tracker follows
    NavObjectInfo m_NavObjectInfo;
    AnimAudioData* m_pAnimAudioData = nullptr; // set by the sound pools
    uint32_t m_AudioPoolQty = 0;
    char m_AudioItemName[16] = {}; // at most 15 characters
    uint32_t m_AudioItemNameHash = 0;
    bool m_bDestroysWeapons = true;
    bool m_bTakesDamageFromWeapons = true;
    bool m_bDestroysShields = true;
    bool m_bTakesDamageFromShields = true;
    bool m_bTargetedByRockets = false;
};
