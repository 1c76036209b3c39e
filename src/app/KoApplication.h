#pragma once

#include <cstdint>
#include <limits>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class KoAlphaPrimCollector;
class KoPlatform;
class VrnInputManager;

// Soft-reset hand-shake states.
enum eSoftResetStatus : uint32_t {
    kRESETSTATUS_CLEAR = 0,
    kRESETSTATUS_PENDING = 1,      // requested, not yet acknowledged
    kRESETSTATUS_ACKNOWLEDGED = 2, // the scripts are carrying it out
};

// Soft-reset reasons: name hashes.
inline constexpr uint32_t kSoftResetReasonNone = 0x4881EBA7u;
inline constexpr uint32_t kSoftResetReasonControllerTimeout = 0x226A0EBDu;
inline constexpr uint32_t kSoftResetReasonNetwork = 0x72BFB469u;

// The game's top object: brings the game services up in a fixed order, runs
// the main loop until the platform has finished, and takes the services down
// again in a fixed order. One pass of the loop is Update (the logic steps the
// game clock owes) then Render.
class KoGui;

class KoApplication {
public:
    explicit KoApplication(KoPlatform& platform);
    virtual ~KoApplication();
    KoApplication(const KoApplication&) = delete;
    KoApplication& operator=(const KoApplication&) = delete;

    // Initialise, the main loop, then the shutdown order.
    virtual void Run();

    static KoApplication* GetApplication() { return ms_pApplication; }
    // The toolkit instance the debug windows use: the simple one while the
    // race records video, else the main one.
    static KoGui* GetDebugGui();
    KoPlatform& GetPlatform() { return m_platform; }

    void Initialise();
    // Undoes the start-up: Run's end, or the destructor's after a start-up
    // alone.
    void Shutdown();
    // One frame of logic: the platform, the clock, then the owed steps.
    void Update();
    // The race's part of a logic step: race state, logic, host statistics,
    // physics, post-physics.
    static void RaceStep();
    // One game frame.
    void Render();
    // A frame of the front end's 3D screens (while Tool3D_IsRenderFrontEnd).
    void RenderFrontEnd();
    // The render counters of the frame, with s_bShowRenderMetrics.
    void PrintRenderMetrics() const;
    // The end of every frame: the debug text dropped unless it is shown, the
    // movie, the UI scenes, then the flip. The front end, whose frame is
    // mostly its UI scenes, marks where they end on the timing bars.
    void FinishFrame(bool markUIScenesEnd);
    // On a 4:3 display the front end is letterboxed: view 0 shows a 16:9
    // band across the middle of the screen; the game's views fill their
    // viewports again. A widescreen display needs neither.
    static void SetFrontendRenderMode();
    static void SetGameRenderMode();
    // The collector takes the alpha-blended draws of every service from now
    // on (after the chain current until now, which it links behind it).
    static void StartAlphaPrimCollector();
    // Draws go straight to the screen again.
    static void StopAlphaPrimCollector();
    // The collected alpha draws, sorted back to front from the current
    // camera, the early list (low layers) first, then both lists emptied.
    // Every pass draws both: an early draw left undrawn would be lost.
    static void RenderAlpha();
    // The racers' shadow maps of this frame projected onto the circuit's
    // collision mesh; nothing without a race or a shadow-map renderer.
    static void RenderProjectedShadows();
    // A frame drawn while a long load holds the main thread.
    void BackgroundRender();

    // True during a frame's last logic step and from the end of the steps
    // until the next frame's steps begin.
    bool IsLastUpdateBeforeRender() const { return m_bLastUpdateBeforeRender; }
    void SetLastUpdateBeforeRender(bool last) { m_bLastUpdateBeforeRender = last; }
    // Fraction of a logic step that rendering is ahead of the last step, 0 to 1.
    float GetLoopInterpolation() const { return m_fLoopInterpolationAsFloat; }

    // A request with kSoftResetReasonNone clears instead; any request
    // replaces the one before. `delay` counts acknowledgement polls to refuse.
    void RequestSoftReset(uint32_t reason, uint32_t delay);
    void ClearSoftResetRequest();
    bool IsSoftResetRequested() const { return m_SoftResetStatus != kRESETSTATUS_CLEAR; }
    bool IsSoftResetInProgress() const { return m_SoftResetStatus == kRESETSTATUS_ACKNOWLEDGED; }
    // The scripts' acknowledging poll: true once, when a pending request may
    // go ahead.
    bool IsSoftResetPending();
    // Enabling also allows; disabling also disallows.
    void SetSoftResetEnabled(bool enabled) { m_bSoftResetEnabled = m_bSoftResetAllowed = enabled; }
    bool IsSoftResetEnabled() const { return m_bSoftResetEnabled; }
    void SetSoftResetAllowed(bool allowed) { m_bSoftResetAllowed = allowed; }
    bool IsSoftResetAllowed() const { return m_bSoftResetAllowed; }
    uint32_t GetSoftResetReason() const { return m_SoftResetReason; }

    // Debug displays and tools, on at start unless said; the scripts switch them.
    static bool s_bShowFps;                  // frame-rate text
    static bool s_bShowUpdateTime;           // interpolation fraction text (off at start)
    static inline bool s_bShowRenderMetrics = false; // the frame's instance, alpha and primitive counts
    static bool s_bShowDebugPrims;           // batched debug primitives
    static bool s_bShowDebugText;            // queued debug text
    static bool s_bAllowDebugFunctionality;  // debug menu input and the heap viewer
    static bool s_bDrawAlphaObjects;         // the collected alpha pass
    static bool s_bRenderEnvmap;             // the per-frame environment map
    // Set for good when the audio library runs out of data or sample memory.
    static bool s_bAudioIsOOM_DATA;
    static bool s_bAudioIsOOM_SRAM;
    // The alpha-pass collector, made once by Initialise and kept for the run.
    static KoAlphaPrimCollector* s_pAlphaCollector;

    // The start-up load, driven by the front-end scripts one state per call
    // (g_iInitialLoadState): surface definitions, the setup manager's tables
    // and script, the save scripts, then the audio data. True once complete,
    // and again on every later call.
    bool StartupLoad();
    // Registers the setups from the loaded tables and set-up script.
    void StartupFinish();
    // Always true: the audio data is loaded by the start-up load.
    bool StartupInitAudioLoad();
    // Starts the front end's music.
    void StartupInitAudioFinish();
    // Queues the start-up audio descriptions, the commentary's in the game
    // language.
    void InitAudio_Load();

    // Audio: the library's start (with the console's system files) and the
    // frame's audio after the logic steps.
    static void StartAudio();
    static void StopAudio();
    void UpdateAudio();
    // Pauses and resumes sound with the game clock's pause flags; a
    // tutorial's pause keeps the level music and the ambience. Also called by
    // the loops that hold the game behind a console pop-up.
    static void UpdateMuting();
    // Counts down to the release of a music duck (ms; 0: none).
    uint32_t m_tMusicDuckTimer = 0;

private:
    // What the audio library asks of the game: text, temporary memory, file
    // look-ups, the remotes and its out-of-memory warning.
    static void InstallAudioHooks();

    VrnInputManager& Input();
    // Automatic soft-reset causes, once per frame: controller inactivity.
    void CheckSoftResetCauses();
    // Debug text: with "cmdline_soft_reset" set, three stars for enabled,
    // allowed and pending (grey when not); the frame rate and update time.
    void PrintSoftResetState() const;
    void PrintFrameRate();
    const char* FrameRateText();
    // What both render paths prepare before drawing.
    void PrepareForRendering();
    // One view of the frame: its camera, the scene's services, the alpha
    // pass and the view's post effects.
    void RenderView(uint32_t view);
    // One face of the dynamic environment map around the vehicle of the
    // view's racer, when the view shows a track with an environment; the
    // car viewer draws its own environment into it.
    void RenderEnvironmentMap(uint32_t view);

    KoPlatform& m_platform;
    bool m_bInitialised = false;
    bool m_bLastUpdateBeforeRender = true;
    KoFloatInVec m_fLoopInterpolation = 0.0f;
    float m_fLoopInterpolationAsFloat = 0.0f;
    // Frames per second of the last frame that took time: a frame measured
    // in the same millisecond as the one before (or with the clock held)
    // keeps showing it.
    float m_fLastFrameRate = 0.0f;
    // The texts of the last two rates shown: a 59.94 Hz display measured
    // in whole milliseconds alternates between two.
    struct KeptRateText {
        float rate = std::numeric_limits<float>::quiet_NaN();
        char text[16] = {};
    };
    KeptRateText m_FrameRateTexts[2];
    uint32_t m_uOlderFrameRateText = 0;
    uint32_t m_SoftResetReason = kSoftResetReasonNone;
    uint32_t m_SoftResetDelayTimer = 0;
    eSoftResetStatus m_SoftResetStatus = kRESETSTATUS_CLEAR;
    bool m_bSoftResetEnabled = false;
    bool m_bSoftResetAllowed = false;

    static KoApplication* ms_pApplication;
};

// The collector of the frame's alpha pass; null before start-up.
KoAlphaPrimCollector* GetAlphaPrimCollector();

// The start-up load's state, 0 to 8; Initialise sets 0.
extern int g_iInitialLoadState;

// Sounds that animations trigger: nothing while the game is paused; placed
// at the position given when there is one view, unplaced in split screen.
// The is3D, 2D-distance and loop flags are only reported.
void TriggerAnimSound(uint32_t eventHash, bool is3D, bool distance2D, bool loop, const KoVector3& position,
                      const KoVector3& velocity);
// Moves a playing animation sound with its source (one view only).
void UpdateAnimAudioPositions(uint32_t eventHash, const KoVector3& position, const KoVector3& velocity);
