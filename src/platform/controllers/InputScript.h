#pragma once

#include <cstddef>
#include <cstdint>

// The input script: what each controller does, video frame by video frame.
// The host has no controllers of its own; the controller libraries (WPAD,
// KPAD, PAD) play this script instead, and with no script nothing is ever
// connected.
//
// Text format, one line per change:
//
//     FRAME  CONTROLLER  DEVICE  [FIELD=VALUE ...]   [# comment]
//
//   FRAME       the video frame from which the line holds: the number of
//               retraces since the video start-up (VIInit) of the program's
//               first start (a console that starts again goes on counting).
//               Lines are in frame order; one controller may not have two
//               lines for one frame.
//   CONTROLLER  remote0 .. remote3 (a remote on that channel),
//               pad0 .. pad3 (a GameCube pad on that port) or
//               kbd0 .. kbd3 (a USB keyboard on that channel).
//   DEVICE      remotes: off, alone (the remote by itself), nunchuk, classic
//               (with that extension plugged in); pads and keyboards: off, on.
//
// A line gives the controller's whole state until its next line: a field the
// line leaves out reads as released, centred or zero. A remote that the game
// disconnects stays away until its next line (a player pressing a button).
//
// Fields (no spaces inside a field; names match without regard to case):
//   buttons=N,N,...  buttons held. Remote alone or with a nunchuk: left right
//                    up down A B 1 2 + - HOME, and with a nunchuk also Z C.
//                    Classic: left right up down A B X Y L R ZL ZR + - HOME.
//                    Pad: left right up down A B X Y Z L R START.
//   stick=X,Y        nunchuk stick, classic left stick, pad main stick;
//                    -1 .. 1 each, full deflection at +-1, up is +Y.
//   rstick=X,Y       classic right stick, pad C-stick; -1 .. 1.
//   acc=X,Y,Z        remotes: the remote's acceleration in g, -4 .. 4.
//   pointer=X,Y      remotes: where the pointer is on the screen, -1 .. 1
//                    (left/top edge -1, right/bottom edge +1).
//   battery=low|ok   remotes: battery state (ok when left out).
//   id=N             remotes: which physical remote it is, 1 .. 255
//                    (channel + 1 when left out); the same id on another
//                    channel is the same remote reconnecting there.
//   triggers=L,R     pads: analogue triggers, 0 .. 1.
//   keys=K,K,...     keyboards: keys held, at most 6, by name (a .. z, 0 .. 9,
//                    enter esc backspace tab space minus equal lbracket
//                    rbracket backslash semicolon quote grave comma period
//                    slash capslock f1 .. f12 scrolllock insert home pageup
//                    delete end pagedown right left down up numlock lctrl
//                    lshift lalt lgui rctrl rshift ralt rgui) or by usage
//                    code (decimal or 0x hexadecimal). A key held on from
//                    one line to the next stays down (and repeats); a line
//                    plugs the keyboard in, "off" pulls it out.
//   locks=L,L,...    keyboards: the lock state from this line: num, caps,
//                    scroll, or none (left out: the keyboard's own state,
//                    which the lock keys toggle).
//
// Console lines press the console's buttons and set the disc drive's state:
//
//     FRAME  console  reset|power      the button is pressed at that frame
//     FRAME  drive    ready|nodisc|wrongdisc|retry|fatal
//                                      the drive reports that state from that
//                                      frame on (ready: no problem)
//
// They are acted on in the retrace poll that reaches their frame; one drive
// line per frame.
//
// Example (content/input/ holds more):
//
//     0    remote0 alone                     # connects at once
//     30   remote0 alone buttons=A           # A held from frame 30 ...
//     34   remote0 alone acc=0,0.6,0.8       # ... to 33, then tilted
//     90   pad1 on stick=-1,0 buttons=START
//     95   kbd0 on keys=lshift,a             # types 'A' ...
//     96   kbd0 on                           # ... and lets go
//     120  remote0 off
//     150  drive nodisc                  # the disc is taken out ...
//     400  drive ready                   # ... and put back
//     600  console power
//
// Any error refuses the whole script, naming the line.

// How a controller is from one frame on (one line of the script). Values are
// in the units the libraries report: button words, stick and acceleration
// counts (see WPAD.h and PAD.h).
struct InputScriptState {
    uint32_t frame;
    uint32_t line;       // source line, 1-based; identifies the line
    bool present;        // false: "off"
    uint8_t device;      // remotes: kWPADDevRemote, kWPADDevNunchuk or kWPADDevClassic
    uint8_t id;          // remotes: physical remote, 1 .. 255
    bool lowBattery;     // remotes
    uint16_t buttons;    // remote's button word (classic: 0), or the pad's
    uint16_t extButtons; // classic controller's button word
    int16_t stick[2];    // nunchuk / classic left / pad main stick, counts
    int16_t stick2[2];   // classic right stick / pad C-stick, counts
    int16_t acc[3];      // remote acceleration, counts
    float pointer[2];    // -1 .. 1
    uint8_t triggers[2]; // pad analogue triggers, 0 .. 255
    uint8_t keys[6];     // keyboards: usage ids held
    uint8_t keyCount;
    bool locksGiven;     // keyboards: the line sets the lock state
    uint32_t locks;      // keyboards: lock bits as the keyboard library's mod state
};
inline constexpr uint32_t kInputScriptKeys = 6;

inline constexpr int kInputScriptRemotes = 4;
inline constexpr int kInputScriptPads = 4;
inline constexpr int kInputScriptKeyboards = 4;
// Controller numbers: remotes 0 .. 3, pads 4 .. 7, then keyboards 8 .. 11.
inline constexpr int kInputScriptControllers = kInputScriptRemotes + kInputScriptPads + kInputScriptKeyboards;
inline constexpr int InputScriptRemote(int channel) { return channel; }
inline constexpr int InputScriptPad(int port) { return kInputScriptRemotes + port; }
inline constexpr int InputScriptKeyboard(int channel) { return kInputScriptRemotes + kInputScriptPads + channel; }

// A script longer than this (a file's or a pipe's) is not a recording of
// play but a mistake.
inline constexpr size_t kInputScriptMaxBytes = 64u * 1024 * 1024;

// A console line.
struct InputScriptEvent {
    enum Kind : uint8_t { kReset, kPower, kDrive };
    uint32_t frame;
    uint32_t line;
    Kind kind;
    int32_t driveState; // kDrive: the drive state (DVD.h)
};

struct InputScriptError {
    uint32_t line; // 1-based; 0 when the file itself could not be read
    char message[160];
};

// A failure of the file itself: line 0, "PATH: " and the formatted reason.
void SayFileError(InputScriptError* error, const char* path, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A parsed script. Its lines live in C-library memory, outside the game's
// heaps, like the other host tables.
class InputScript {
public:
    InputScript() = default;
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Replaces the script with `text` (`size` bytes, need not end in a zero).
    // On an error it returns false, fills `error` and keeps what it had.
    bool Parse(const char* text, size_t size, InputScriptError* error);
    // Adds the whole lines of `text` to the script, numbered on from its
    // last line and in frame order after it (a script read as it comes). On
    // an error it returns false and fills `error`; the lines before the bad
    // one stay.
    bool Append(const char* text, size_t size, InputScriptError* error);

    // Parse of a whole regular file or pipe, read to its end (64 MiB at most);
    // anything else (a directory, a device) is refused. File errors are
    // reported with line 0.
    bool Load(const char* path, InputScriptError* error);

    // The state of `controller` at `frame`: its last line at or before that
    // frame, or null when it has none yet.
    const InputScriptState* StateAt(int controller, uint32_t frame) const;

    // Whether any line of the script is about `controller`.
    bool Names(int controller) const;

    // The console lines in frame order; `count` gets how many.
    const InputScriptEvent* Events(uint32_t* count) const;

    // The frame of the last line (0 with none): a script read as it comes
    // says what happens up to that frame.
    uint32_t LastFrame() const { return m_lastFrame; }

    void Swap(InputScript& other);

private:
    struct Track {
        InputScriptState* states = nullptr;
        uint32_t count = 0;
        uint32_t capacity = 0;
    };
    struct EventList {
        InputScriptEvent* events = nullptr;
        uint32_t count = 0;
        uint32_t capacity = 0;
    };
    static void Free(Track (&tracks)[kInputScriptControllers], EventList& events);
    // Parses the lines of `text` into `tracks` and `events`, numbering them
    // on from `*lineNumber` and in frame order from `*lastFrame` (both
    // updated); false at the first bad line.
    static bool AddLines(const char* text, size_t size, Track (&tracks)[kInputScriptControllers], EventList& events,
                         uint32_t* lastFrame, uint32_t* lineNumber, InputScriptError* error);

    Track m_tracks[kInputScriptControllers];
    EventList m_events;
    uint32_t m_lastFrame = 0;
    uint32_t m_lineCount = 0;
};

namespace host_input {

// The script the controller libraries play, at the current video frame
// (host_vi::GetRetraceCount), and whose console lines every retrace poll acts
// on. Null: no script, no controllers. The script must stay alive while
// installed.
void SetScript(const InputScript* script);

// The exit status of a run whose input script could not be read on.
inline constexpr int kInputFailedStatus = 2;
// How long the game waits for a pipe's writer unless --input-timeout says.
inline constexpr int kDefaultPipeWaitSeconds = 5;

// Loads `path` into the program's own script and installs it (--input). A
// file is read whole. A pipe is read as its writer writes it: the start
// waits up to `waitSeconds` for the first lines, and each retrace poll takes
// what has come since; on the virtual clock the game waits (as long again at
// most) for the line past the frame it has reached, on the real-time clock
// never. A writer silent for that long while the game waits, or a bad line,
// ends the run with one line on standard error and kInputFailedStatus. A
// signal that presses POWER ends every wait at once. On failure the script
// installed before stays, and `error` says why.
bool LoadScriptFile(const char* path, InputScriptError* error, int waitSeconds = kDefaultPipeWaitSeconds);

// A controller played live (a window's keyboard or a game pad) rather than
// by the script: `state` (copied; null unplugs it) is how it is from now on.
// Its `line` numbers the live changes the way script lines do, so a remote
// that the game sent away comes back when a new number arrives (a button
// pressed). The script wins on every controller it names.
void SetLiveState(int controller, const InputScriptState* state);

// Whether the controller libraries have read `controller`'s live state since
// it was last set (true when none is set): a live controller holds a change
// until the game has seen it.
bool LiveStateRead(int controller);

// The state of `controller` now: the script's when it names the controller
// (null before its first line), else the live one; null when neither has one.
const InputScriptState* CurrentState(int controller);

} // namespace host_input
