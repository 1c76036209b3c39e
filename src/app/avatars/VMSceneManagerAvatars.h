#pragma once

#include <cstdint>

class KoRenderInstance;
class Licence;

// The SceneManager natives that only the application may reach: the
// avatars on the front-end screens (the count the screens list, a
// profile's avatar, heads drawn on a model), the profile images and the
// logic step's interpolation. Installed beside the rest of the group.
void InstallSceneManagerAvatarNatives();

namespace VM {

// How many avatars the screens list: the console's `official` ones and the
// six defaults, at most 100.
int32_t TotalNumberOfMiis(uint32_t official);

// The screens' index of the profile's avatar: 0 for a blank profile, -1 when
// its creation id is in neither the console's database nor the defaults.
int32_t FindMiiIndexFromCreateID(const Licence& licence, uint32_t official);

// The branch a head sits on: the first of "NECK", "Neck", "HEAD", "Head"
// the instance has; 0xFFFFFFFF for none.
uint32_t FindHeadBranch(const KoRenderInstance& instance);

} // namespace VM
