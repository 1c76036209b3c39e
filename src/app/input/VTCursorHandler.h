#pragma once

#include <cstdint>

// The front end's pointer cursors: one for the master player (always remote
// 0) and one per player 0 to 3 (remote of the same number). Each is a UI
// object of the front-end scenes, named by its hash, that the scripts bind
// (which puts its position under program control), show and hide. Update
// runs once per logic step after the front-end scripts and moves each
// shown, bound cursor's object to its remote's pointer.
class VTCursorHandler {
public:
    static constexpr int32_t kPlayers = 4;

    struct Cursor {
        uint32_t hash; // the UI object; 0: none bound
        bool visible;
        int32_t x, y;  // pixels, from the last update that moved it
    };

    static void Enable() { s_bEnabled = true; }
    static void Disable() { s_bEnabled = false; }
    static bool IsEnabled() { return s_bEnabled; }

    // Showing and hiding need a bound object; without one nothing changes.
    static void ShowMasterCursor();
    static void HideMasterCursor();
    // Hash 0 unbinds; the object stays where it was.
    static void BindVTObjectToMaster(uint32_t hash);
    // Players 4 and up are ignored.
    static void ShowPlayerCursor(int32_t player);
    static void HidePlayerCursor(int32_t player);
    static void BindVTObjectToPlayer(int32_t player, uint32_t hash);

    static void Update();

    static const Cursor& MasterCursor() { return s_master; }
    static const Cursor& PlayerCursor(int32_t player) { return s_players[player]; }

private:
    static void Show(Cursor& cursor, bool visible);
    static void Bind(Cursor& cursor, uint32_t hash);
    static void Follow(Cursor& cursor, int32_t channel);

    static bool s_bEnabled;
    static Cursor s_master;
    static Cursor s_players[kPlayers];
};
