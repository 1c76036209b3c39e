#include "app/input/VTCursorHandler.h"

#include "app/input/WiiGamePadStatus.h"

bool VTCursorHandler::s_bEnabled = false;
VTCursorHandler::Cursor VTCursorHandler::s_master{};
VTCursorHandler::Cursor VTCursorHandler::s_players[kPlayers]{};

namespace {

bool ValidCursorPlayer(int32_t player) { return player >= 0 && player < VTCursorHandler::kPlayers; }

} // namespace

void VTCursorHandler::Show(Cursor& cursor, bool visible)
{
    if (cursor.hash != 0)
        cursor.visible = visible;
}

void VTCursorHandler::ShowMasterCursor() { Show(s_master, true); }

void VTCursorHandler::HideMasterCursor() { Show(s_master, false); }

void VTCursorHandler::BindVTObjectToMaster(uint32_t hash) { s_master.hash = hash; }

void VTCursorHandler::ShowPlayerCursor(int32_t player)
{
    if (ValidCursorPlayer(player))
        Show(s_players[player], true);
}

void VTCursorHandler::HidePlayerCursor(int32_t player)
{
    if (ValidCursorPlayer(player))
        Show(s_players[player], false);
}

void VTCursorHandler::BindVTObjectToPlayer(int32_t player, uint32_t hash)
{
    if (ValidCursorPlayer(player))
        s_players[player].hash = hash;
}

void VTCursorHandler::Follow(Cursor& cursor, int32_t channel)
{
    if (!cursor.visible || cursor.hash == 0)
        return;
    // Set every time: it also sets the remote's pointer processing.
    WiiGamePadStatus status;
    status.Set(channel);
    status.Update();
    cursor.x = status.m_x;
    cursor.y = status.m_y;
}

void VTCursorHandler::Update()
{
    if (!s_bEnabled)
        return;
    Follow(s_master, 0);
    for (int32_t player = 0; player < kPlayers; ++player)
        Follow(s_players[player], player);
}
