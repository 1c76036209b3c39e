/*
 * Holds one copy of the console's settings, beginning with the defaults. The SC getters read it
 * and host_sc::Set replaces it whole, so a change shows at the next call.
 */
#include "platform/host/SC.h"

namespace {

host_sc::Settings s_settings = host_sc::kDefaults;

} // namespace

SCStatus SCCheckStatus() { return kSCStatusReady; }

uint8_t SCGetAspectRatio() { return s_settings.aspectRatio; }

uint8_t SCGetLanguage() { return s_settings.language; }

uint8_t SCGetEuRgb60Mode() { return s_settings.euRgb60Mode; }

uint8_t SCGetSoundMode() { return s_settings.soundMode; }

bool SCCheckPCMessageRestriction() { return s_settings.messagingRestricted; }

namespace host_sc {

void Set(const Settings& settings) { s_settings = settings; }

const Settings& Get() { return s_settings; }

} // namespace host_sc
