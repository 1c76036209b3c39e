#pragma once

#include <cstdint>

#include "control/ai/AIProfiles.h"

class ExcelData;

// The seven lists of AI profiles, one per kind, each running from its
// sheet's last column back to its first. Built once at start-up from the AI
// profile table, before any race: profile pointers stay valid until the
// lists are built again, which only a new start-up load does.
class AIProfileManager {
public:
    // Called by the start-up load's hook with the AI profile table, fixed up
    // and not yet released. Drops the lists built before, then reads the
    // sheets "Behaviours", "General", "Aggression", "Handling",
    // "Performance", "GameStyle" and "Levels" in that order. A missing sheet
    // ends the load there: it and the later ones stay empty. A missing
    // controller default ("DezoZer", "General", "Normal", "KivoCar") is
    // reported: controllers then take the first profile of that kind. False
    // when a sheet was missing.
    static bool Init(const ExcelData& table);
    // Frees every profile; the lists are empty afterwards.
    static void Clear();

    // Profiles from `profile` to the end of its list; 0 for null.
    static uint32_t Count(const AIProfile_Base* profile);
    // The profile `n` steps after `profile` (0: itself); null past the end.
    static AIProfile_Base* FindByIndex(AIProfile_Base* profile, uint32_t n);
    // From `profile` on, the first whose name hash is `hash`; null when none.
    static AIProfile_Base* FindByHash(AIProfile_Base* profile, uint32_t hash);
    // FindByHash over a list of one kind.
    template <class T>
    static T* Find(T* head, uint32_t hash)
    {
        return static_cast<T*>(FindByHash(head, hash));
    }

    static AIProfile_Behaviour* ms_pBehaviors;
    static AIProfile_General* ms_pGeneral;
    static AIProfile_Aggression* ms_pAggression;
    static AIProfile_Handling* ms_pHandling;
    static AIProfile_Performance* ms_pPerformance;
    static AIProfile_GameStyle* ms_pGameStyles;
    static AIProfile_Levels* ms_pLevels;
    // Scales every AI racer's target speed; only the developer menus change it.
    static float ms_fGlobalTargetSpeedScaler;
};
