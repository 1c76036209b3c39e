/*
 * Keeps one creator function, null until set; setting again replaces it.
 */
#include "objects/AnimMixerBase.h"

namespace {

AnimMixerCreator s_mixerCreator = nullptr;

} // namespace

void SetAnimMixerCreator(AnimMixerCreator creator) { s_mixerCreator = creator; }

AnimMixerCreator GetAnimMixerCreator() { return s_mixerCreator; }
