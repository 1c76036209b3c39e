/*
 * Plays one movie at a time through the single CriMovieControl and settles which path draws it.
 * After Initialise, PlayMovieAt starts a file and stores its rectangle, Update decodes, and either
 * Render or the scene callback puts the picture on screen, depending on bCallbackSet. Rectangle
 * coordinates run from -1 to 1 across the screen on both axes.
 */
#include "app/movie/BKTMoviePlayer.h"

#include <cstdio>

#include "app/KoPlatform.h"
#include "app/WiiStartUp.h"
#include "app/movie/CriMovieControl.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"

bool BKTMoviePlayer::g_bInitialised = false;
bool BKTMoviePlayer::g_bPaused = false;
float BKTMoviePlayer::movie_x0 = -1.0f;
float BKTMoviePlayer::movie_y0 = -1.0f;
float BKTMoviePlayer::movie_x1 = 1.0f;
float BKTMoviePlayer::movie_y1 = 1.0f;
bool BKTMoviePlayer::bCallbackSet = false;
MoviePlayerCallback BKTMoviePlayer::movie_callback;

namespace {

// There is no null check: the instance must exist before any call that reaches here, Initialise
// included.
CriMovieControl& Control() { return *CriMovieControl::s_pInstance; }

// The frame rate in the file name follows the display's.
const char* const g_szFpsName[2] = {"25", "30"};

constexpr uint32_t kPathRoom = 256;

} // namespace

MoviePlayerCallback::MoviePlayerCallback() { m_callbackID = Hash("VIDEO_CALLBACK"); }

bool MoviePlayerCallback::RenderObject(uint32_t, const CCallbackObject*, const PosData&)
{
    if (BKTMoviePlayer::bCallbackSet && BKTMoviePlayer::g_bInitialised && Control().IsPlaying()) {
        KoPlatform* platform = KoPlatform::GetPlatform();
        const auto w = static_cast<float>(platform != nullptr ? platform->GetScreenWidth() : 640);
        const auto h = static_cast<float>(platform != nullptr ? platform->GetScreenHeight() : 448);
        // Maps -1..1 to pixels: at width 640, -1 gives 0, 0 gives 320 and 1 gives 640.
        auto px = [w](float x) { return (x + 1.0f) * 0.5f * w; };
        auto py = [h](float y) { return (y + 1.0f) * 0.5f * h; };
        Control().DrawAt(px(BKTMoviePlayer::movie_x0), py(BKTMoviePlayer::movie_y0), px(BKTMoviePlayer::movie_x1),
                         py(BKTMoviePlayer::movie_y1));
    }
    // Reset whether or not a movie was drawn, so the 2D states are the defaults after this
    // callback.
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_NONE;
    ViffRenderer::SetDefault2DRenderStates(false);
    return true;
}

bool BKTMoviePlayer::Initialise()
{
    if (g_bInitialised)
        return true;
    Control().Initialise();
    Control().CreateTextures(CriMovieControl::kMaxWidth, CriMovieControl::kMaxHeight);
    g_bInitialised = true;
    g_bPaused = false;
    movie_x0 = movie_y0 = -1.0f;
    movie_x1 = movie_y1 = 1.0f;
    bCallbackSet = false;
    return true;
}

void BKTMoviePlayer::Shutdown()
{
    if (!g_bInitialised)
        return;
    Control().DestroyTextures();
    Control().Terminate();
    g_bInitialised = false;
    g_bPaused = false;
}

bool BKTMoviePlayer::MoviePath(const char* name, char* path, uint32_t room)
{
    const int n = std::snprintf(path, room, "Resource/Movie/%s_Wii_16_9_%s.usm", name != nullptr ? name : "",
                                g_szFpsName[WiiIsPal() ? 0 : 1]);
    // snprintf returns the full length without the terminator, so n equal to room already means a
    // cut path. The fixed text takes 31 characters, which leaves 224 for the name in a 256-byte
    // buffer.
    return n >= 0 && static_cast<uint32_t>(n) < room;
}

bool BKTMoviePlayer::PlayMovieAt(const char* name, bool loop, float x0, float y0, float x1, float y1)
{
    if (!g_bInitialised)
        return false;
    char path[kPathRoom];
    if (!MoviePath(name, path, sizeof path)) {
        // A null name became an empty string and fits, so name is not null here.
        DebugTTYPrint(tty::kSystem, "Movie: the name \"%s\" is too long\n", name);
        return false;
    }
    Control().StartMovie(path, loop);
    g_bPaused = false;
    movie_x0 = x0;
    movie_y0 = y0;
    movie_x1 = x1;
    movie_y1 = y1;
    return true;
}

bool BKTMoviePlayer::PlayMovie(const char* name, bool loop)
{
    return PlayMovieAt(name, loop, -1.0f, -1.0f, 1.0f, 1.0f);
}

void BKTMoviePlayer::StopMovie()
{
    if (!g_bInitialised)
        return;
    Control().StopMovie();
    g_bPaused = false;
}

void BKTMoviePlayer::Update()
{
    // g_bPaused is not consulted; pausing rests on the control.
    if (g_bInitialised && !Control().IsStopped())
        Control().DecodeNextFrame();
}

void BKTMoviePlayer::Render(bool /*fullScreenPass*/)
{
    // With a callback set, RenderObject draws instead, so the picture is not drawn twice. This
    // path does not pass on the stored rectangle.
    if (!bCallbackSet && g_bInitialised && Control().IsPlaying())
        Control().DrawFrame();
}

bool BKTMoviePlayer::IsReadyToRender() { return g_bInitialised && Control().ReadyToRender(); }
bool BKTMoviePlayer::IsMovieRunning() { return Control().IsPlaying(); }
bool BKTMoviePlayer::IsMovieFullscreen() { return Control().IsFullscreen(); }

void BKTMoviePlayer::PauseMovie()
{
    Control().PauseMovie();
    g_bPaused = true;
}

void BKTMoviePlayer::UnpauseMovie()
{
    Control().UnPauseMovie();
    g_bPaused = false;
}

void BKTMoviePlayer::Set2DRenderCallback(uint32_t hash)
{
    // Stays set through StopMovie and Shutdown; the next full Initialise clears it.
    bCallbackSet = true;
    if (hash != 0)
        movie_callback.m_callbackID = hash;
    auto& tree = g_scene_manager.m_callbackTree;
    // A repeated call with the same id finds movie_callback itself here; it must leave the tree
    // before its hook is cleared and it is inserted again.
    if (CVornToolCallbackClass* existing = tree.Find(movie_callback.m_callbackID); existing != nullptr)
        tree.Remove(existing);
    movie_callback.m_VornAVLTreeHook_TreeHook = {};
    tree.Insert(&movie_callback);
}
