/*
 * Supplies the callbacks through which resource loading handles a ViffLoadSet without knowing its
 * type's details: registering the chunk handlers, creating the set, finding its file slots,
 * linking, unlinking and deleting it.
 */
#include "ui/viff/ViffResourceHooks.h"

#include "ui/viff/ViffChunkHandlers.h"
#include "ui/viff/ViffLoadSet.h"

namespace {

// The six files in the loaders' order: common data, relocation, graphics,
// then the language's.
VornToolFileSlot FileSlot(ViffLoadSet* set, uint32_t file)
{
    // The slots point into the set itself, so they last only as long as it does. Numbers above 5
    // also get the language's graphics.
    switch (file) {
    case 0:
        return {&set->p_common_dat_file, &set->common_dat_file_size};
    case 1:
        return {&set->p_common_rel_file, &set->common_rel_file_size};
    case 2:
        return {&set->p_common_gpu_file, &set->common_gpu_file_size};
    case 3:
        return {&set->p_locale_dat_file, &set->locale_dat_file_size};
    case 4:
        return {&set->p_locale_rel_file, &set->locale_rel_file_size};
    default:
        return {&set->p_locale_gpu_file, &set->locale_gpu_file_size};
    }
}

} // namespace

// The hooks are filled in by position, so their order must match the fields of VornToolSetHooks.
VornToolSetHooks ViffResourceHooks()
{
    return VornToolSetHooks{
        [] { RegisterViffChunkHandlers(g_viff_loader); },
        [] { RegisterViffTextureHandler(g_viff_loader); },
        []() -> ViffLoadSet* { return new ViffLoadSet; },
        FileSlot,
        [](ViffLoadSet* set, const char* name, const char* commonGpu, const char* localeGpu, char* why,
           uint32_t whySize) { return set->Link(name, commonGpu, localeGpu, why, whySize); },
        [](ViffLoadSet* set) { set->Unlink(); },
        [](ViffLoadSet* set) { delete set; },
    };
}
