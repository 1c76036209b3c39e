#pragma once

#include <cstdint>

// The console's system settings. Here they come from the host options and
// are ready at once.

enum SCStatus : uint32_t {
    kSCStatusReady = 0,
    kSCStatusBusy = 1,
    kSCStatusFatal = 2,
};

enum SCAspectRatio : uint8_t {
    kSCAspect4x3 = 0,
    kSCAspect16x9 = 1,
};

enum SCLanguage : uint8_t {
    kSCLanguageJapanese = 0,
    kSCLanguageEnglish = 1,
    kSCLanguageGerman = 2,
    kSCLanguageFrench = 3,
    kSCLanguageSpanish = 4,
    kSCLanguageItalian = 5,
    kSCLanguageDutch = 6,
};

enum SCSoundMode : uint8_t {
    kSCSoundMono = 0,
    kSCSoundStereo = 1,
    kSCSoundSurround = 2,
};

SCStatus SCCheckStatus();
uint8_t SCGetAspectRatio(); // SCAspectRatio
uint8_t SCGetLanguage();    // SCLanguage
uint8_t SCGetEuRgb60Mode(); // 1: a 50 Hz console may show 60 Hz modes
uint8_t SCGetSoundMode();   // SCSoundMode
// Parental controls: true when messaging with other players is restricted.
bool SCCheckPCMessageRestriction();

namespace host_sc {

struct Settings {
    SCAspectRatio aspectRatio;
    SCLanguage language;
    uint8_t euRgb60Mode;
    SCSoundMode soundMode;
    bool messagingRestricted;
};

// The console's factory settings: 4:3, English, EuRGB60 off, stereo, no
// parental restriction.
constexpr Settings kDefaults{kSCAspect4x3, kSCLanguageEnglish, 0, kSCSoundStereo, false};

void Set(const Settings& settings);
const Settings& Get();

} // namespace host_sc
