/*
 * Moves UI objects to where the remotes point. Binding stores an object's hash in a cursor,
 * showing marks that cursor visible, and Update passes the master and player cursors to Follow,
 * which reads the remote and writes the object's key frame position. The enable flag gates only
 * Update, so cursors can be bound, shown and hidden while it is off.
 */
#include "app/input/VTCursorHandler.h"

#include "app/input/WiiGamePadStatus.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/scenes/SceneManager.h"

bool VTCursorHandler::s_bEnabled = false;
VTCursorHandler::Cursor VTCursorHandler::s_master{};
VTCursorHandler::Cursor VTCursorHandler::s_players[kPlayers]{};

namespace {

bool ValidCursorPlayer(int32_t player) { return player >= 0 && player < VTCursorHandler::kPlayers; }

// Program control of its position: the object's key frames no longer move it.
constexpr uint8_t kOverridePosition = 2;

} // namespace

void VTCursorHandler::Show(Cursor& cursor, bool visible)
{
    if (cursor.hash == 0)
        return;
    if (visible)
        g_scene_manager.ShowObject(cursor.hash, true);
    else
        g_scene_manager.HideObject(cursor.hash, true);
    cursor.visible = visible;
}

void VTCursorHandler::Bind(Cursor& cursor, uint32_t hash)
{
    // The hash is kept even when no object is found for it now, since Follow looks it up again on
    // every update. The visible flag is left alone, so a cursor already shown goes on to move the
    // newly bound object.
    cursor.hash = hash;
    if (CObjectEntry* object = hash != 0 ? g_scene_manager.GetObject(hash) : nullptr; object != nullptr)
        object->SetOverrideType(kOverridePosition);
}

void VTCursorHandler::ShowMasterCursor() { Show(s_master, true); }

void VTCursorHandler::HideMasterCursor() { Show(s_master, false); }

void VTCursorHandler::BindVTObjectToMaster(uint32_t hash) { Bind(s_master, hash); }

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
        Bind(s_players[player], hash);
}

void VTCursorHandler::Follow(Cursor& cursor, int32_t channel)
{
    if (!cursor.visible || cursor.hash == 0)
        return;
    // Found again each time: a scene that goes lets its objects go with it.
    CObjectEntry* object = g_scene_manager.GetObject(cursor.hash);
    if (object == nullptr)
        return;
    // Set every time: it also sets the remote's pointer processing.
    WiiGamePadStatus status;
    status.Set(channel);
    status.Update();
    cursor.x = status.m_x;
    cursor.y = status.m_y;
    // The pixel position back through the scene's post scale and offset
    // into its authored coordinates.
    CurrentKeyFrameState* state = object->GetKeyFrameState();
    const CSceneEntry* scene = object->m_pScene;
    if (state == nullptr || scene == nullptr)
        return;
    // The result is a fraction of the authored screen, not a pixel. With an offset of 20, a scale
    // of 2 and a width of 640, pixel 660 becomes 640, then 320, then 0.5. The offset has to come
    // off before the division by the scale.
    state->KeyframeData.x =
        ((static_cast<float>(cursor.x) - scene->m_PostOffsetX) / scene->m_PostScaleX) / scene->m_ToolScreenWidth;
    state->KeyframeData.y =
        ((static_cast<float>(cursor.y) - scene->m_PostOffsetY) / scene->m_PostScaleY) / scene->m_ToolScreenHeight;
}

void VTCursorHandler::Update()
{
    if (!s_bEnabled)
        return;
    // The master and player 0 both read remote 0, so with both shown they follow the same pointer.
    Follow(s_master, 0);
    for (int32_t player = 0; player < kPlayers; ++player)
        Follow(s_players[player], player);
}
