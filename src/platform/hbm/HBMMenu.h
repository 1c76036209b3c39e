#pragma once

#include <cstdint>

#include "platform/hbm/HBM.h"
#include "platform/os/OSFont.h"

// The host's HOME menu: a panel over the frozen game with three buttons,
// "close" (back to the game), the system menu and reset (and, when the game
// offers one, a choice of its own under "close"), and a line of warning
// under them, its words taken from the disc's files and drawn in the
// console font.
//
// Texts. The layout archive of the console's language is a text of lines
// "KEY TEXT" (KEY: title, close, menu, reset or the game's choice's; '#'
// starts a comment); the
// message table is comma-separated lines "KEY,TEXT0,...,TEXT9", one text per
// console language (region 0 to 9), of which the menu shows "nosave". Both
// are UTF-8, NUL-terminated by their loader; characters outside ISO 8859-1
// show as '?'. A text missing from the files falls back to the English one
// of the language column 1, then to the key itself.
//
// Input, from any remote, with the keys and buttons every other menu takes:
// up and down (the d-pad, a nunchuk's or classic controller's stick: the
// window's arrow keys) move the cursor, which starts on "close"; A or +
// (X or Enter) chooses; B, - or HOME (Z, Backspace or H) closes; a
// classic controller's buttons of the same names do the same. A pointer
// that moves on screen picks the button it is over. Every frame of input is
// a HBMCalc.
class HBMMenu {
public:
    static constexpr int kButtons = 3; // close, system menu, reset, top to bottom
    static constexpr int kMaxButtons = kButtons + 1; // the game's choice under close
    static constexpr int kTextLength = 48;

    // Reads the texts of `info` and expands the font into its work memory;
    // `gameKey`, when not null, names the layout text of the game's choice.
    void Create(const HBMDataInfo& info, const char* gameKey = nullptr);
    // One frame of input: HBM_SELECT_NULL while the menu stays, else the
    // choice. The remotes' buttons held at Create count as already pressed.
    int32_t Calc(const HBMControllerData& controllers);
    // The menu in the projection its caller set: origin at the screen's
    // centre, y up, `halfWidth` x `halfHeight` units to the edges, which the
    // pointer's reach follows from then on.
    void Draw(float halfWidth, float halfHeight);

    const char* Title() const { return m_title; }
    int Buttons() const { return m_buttons; }
    const char* Label(int button) const { return m_labels[button]; }
    const char* Message() const { return m_message; }
    int Cursor() const { return m_cursor; }

private:
    uint16_t ButtonsNow(int32_t chan) const;
    int ButtonAt(float x, float y) const;
    void DrawText(const char* text, float centreX, float top, float scale, uint8_t grey) const;

    char m_title[kTextLength] = {};
    char m_labels[kMaxButtons][kTextLength] = {};
    int32_t m_choices[kMaxButtons] = {};
    const float* m_centres = nullptr;
    int m_buttons = kButtons;
    char m_message[kTextLength * 2] = {};
    const OSFontHeader* m_pFont = nullptr; // in the work memory
    uint16_t m_held[4] = {};
    struct {
        float x, y;
        bool valid;
    } m_pointer[4] = {}; // where each remote pointed at the last calculation
    bool m_bPointersNoted = false; // the first calculation notes where they start
    int m_cursor = 0;
    float m_halfWidth = 304.0f;
    float m_halfHeight = 228.0f;
};
