#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

// One recorded step of a racer: where it was, which way was up, how fast it
// went (metres per second), whether it was on its wheels, where its steering
// aimed and the message its controller left for that step.
struct RacerHistoryFrame {
    KoVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_vUp{0.0f, 0.0f, 0.0f};
    KoVector3 m_vSteerTarget{0.0f, 0.0f, 0.0f};
    float m_fSpeedMps = 0.0f;
    bool m_bOnGround = false;
    char m_szMessage[128] = {};
};

// A named marker with its axes, drawn as three lines of `m_fSize` metres.
struct RacerHistoryEvent {
    KoVector3 m_vPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vDir{0.0f, 0.0f, 0.0f};
    KoVector3 m_vSide{0.0f, 0.0f, 0.0f};
    KoVector3 m_vUp{0.0f, 0.0f, 0.0f};
    uint32_t m_uiColour = 0xFFFFFFFFu; // 0xRRGGBBAA
    float m_fSize = 0.0f;
    char m_szName[128] = {};
};

struct RacerHistoryLine {
    KoVector3 m_vPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vPosB{0.0f, 0.0f, 0.0f};
    uint32_t m_uiColour = 0;
};

// The debugging record every racer keeps: rings of its recent frames,
// events and lines, drawn in the world while the history display is on.
// The rings are made by the first draw with the display on; until then
// every writer does nothing, so a race without the display costs nothing.
class RacerHistory {
public:
    static constexpr int32_t kFrames = 600;
    static constexpr int32_t kEvents = 50;
    static constexpr int32_t kLines = 64;
    // Steps a jump arc is drawn for.
    static constexpr int kArcSteps = 250;

    RacerHistory() = default;
    ~RacerHistory();
    RacerHistory(const RacerHistory&) = delete;
    RacerHistory& operator=(const RacerHistory&) = delete;

    // Completes the frame that AddFrameMessage and AddFrameSteerTarget
    // began.
    void AddFrame(const KoVector3& position, const KoVector3& up, float speedMps, bool onGround);
    // Both fill the next frame without completing it; text past 127
    // characters is cut.
    void AddFrameMessage(const char* message);
    void AddFrameSteerTarget(const KoVector3& target);
    // An event on the world axes.
    void AddEvent(const KoVector3& position, uint32_t colour, float size, const char* name);
    void AddEvent(const KoVector3& position, const KoVector3& dir, const KoVector3& side, const KoVector3& up,
                  uint32_t colour, float size, const char* name);
    void AddLine(const KoVector3& a, const KoVector3& b, uint32_t colour);
    // Draws what the display switches show; makes the rings on first use.
    void OnRender();
    // From each take-off (a frame on the ground followed by one in the
    // air), the arcs a kart would fly under normal and double gravity.
    void OnRenderDisplayJumpArcs();

    // Oldest first would need the write index; the draw walks the array.
    const RacerHistoryFrame* Frames() const { return m_pHistory; }
    const RacerHistoryEvent* Events() const { return m_pEvents; }
    const RacerHistoryLine* Lines() const { return m_pLines; }

    RacerHistoryFrame* m_pHistory = nullptr;
    int32_t m_iTotalFrames = 0;
    int32_t m_iRecordedFrames = 0;
    int32_t m_iNextFrame = 0;
    RacerHistoryEvent* m_pEvents = nullptr;
    int32_t m_iTotalEvents = 0;
    int32_t m_iRecordedEvents = 0;
    int32_t m_iNextEvent = 0;
    RacerHistoryLine* m_pLines = nullptr;
    int32_t m_iTotalLines = 0;
    int32_t m_iRecordedLines = 0;
    int32_t m_iNextLine = 0;

    // The display switches; nothing is drawn or made while ms_bShow is off.
    static bool ms_bShow;
    static bool ms_bShowFrames;
    static bool ms_bShowEvents;
    static bool ms_bShowLines;
    static bool ms_bShowJumpArcs;
};
