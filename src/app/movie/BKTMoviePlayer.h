#pragma once

#include <cstdint>

#include "ui/system/CVornToolCallbackClass.h"

// Draws the movie where a UI scene has a callback object of its ID.
class MoviePlayerCallback : public CVornToolCallbackClass {
public:
    MoviePlayerCallback();
    // The position given is not used: the movie goes into the rectangle its
    // play request stored.
    bool RenderObject(uint32_t pass, const CCallbackObject* object, const PosData& corners) override;

    bool bActive = false;
};

// The movies the front-end scripts play (intros, menu backgrounds): the
// static facade over CriMovieControl that the scripts, the application and
// the loops behind the console's pop-ups call. Main thread only.
class BKTMoviePlayer {
public:
    // Once; true.
    static bool Initialise();
    static void Shutdown();
    // Plays "Resource/Movie/<name>_Wii_16_9_<25 or 30>.usm" (25 on a 50-Hz
    // display) on the whole screen, or into the rectangle (normalised screen
    // units, -1 to 1). False before Initialise.
    static bool PlayMovie(const char* name, bool loop);
    static bool PlayMovieAt(const char* name, bool loop, float x0, float y0, float x1, float y1);
    static void StopMovie();
    // Once per rendered frame.
    static void Update();
    // The fitted frame, unless a UI callback draws the movie instead.
    static void Render(bool fullScreenPass);
    static bool IsReadyToRender();
    static bool IsMovieRunning();
    static bool IsMovieFullscreen();
    static void PauseMovie();
    static void UnpauseMovie();
    static bool IsMoviePaused() { return g_bPaused; }
    // From now on a UI callback object of that hash draws the movie (0 keeps
    // the ID the callback has).
    static void Set2DRenderCallback(uint32_t hash);

    static bool IsInitialised() { return g_bInitialised; }
    static bool IsCallbackSet() { return bCallbackSet; }
    // The path a movie name plays from, in a buffer of `room` characters;
    // false when it does not fit.
    static bool MoviePath(const char* name, char* path, uint32_t room);

private:
    friend class MoviePlayerCallback;

    static bool g_bInitialised;
    static bool g_bPaused;
    static float movie_x0, movie_y0, movie_x1, movie_y1;
    static bool bCallbackSet;
    static MoviePlayerCallback movie_callback;
};
