#include "objects/AnimMixerBase.h"

namespace {

AnimMixerCreator s_creator = nullptr;

} // namespace

void SetAnimMixerCreator(AnimMixerCreator creator) { s_creator = creator; }

AnimMixerCreator GetAnimMixerCreator() { return s_creator; }
