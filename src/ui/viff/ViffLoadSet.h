#pragma once

#include <cstdint>

#include "ui/scenes/KeyFrameManager.h"
#include "ui/viff/ViffObjectDefManager.h"
#include "ui/viff/ViffTextManager.h"
#include "ui/system/WiiTextureManager.h"

// One loaded UI file set: the common data, relocation and graphics images,
// the same three for the language, and the managers that index the linked
// chunks in place. The loader that filled the images owns them; they must
// outlive every scene and object made from the set.
struct ViffLoadSet {
    bool m_is_loaded = false;
    bool m_is_linked = false;
    void* p_common_dat_file = nullptr;
    uint32_t common_dat_file_size = 0;
    uint32_t common_dat_file_id = 0;
    void* p_common_rel_file = nullptr;
    uint32_t common_rel_file_size = 0;
    uint32_t common_rel_file_id = 0;
    void* p_common_gpu_file = nullptr;
    uint32_t common_gpu_file_size = 0;
    uint32_t common_gpu_file_id = 0;
    void* p_locale_dat_file = nullptr;
    uint32_t locale_dat_file_size = 0;
    uint32_t locale_dat_file_id = 0;
    void* p_locale_rel_file = nullptr;
    uint32_t locale_rel_file_size = 0;
    uint32_t locale_rel_file_id = 0;
    void* p_locale_gpu_file = nullptr;
    uint32_t locale_gpu_file_size = 0;
    uint32_t locale_gpu_file_id = 0;
    char common_gpu_filename[300] = {};
    char locale_gpu_filename[300] = {};
    WiiTextureManager m_TextureManager;
    ViffTextManager m_TextManager;
    KeyFrameManager m_KeyframeManager;
    ViffObjectDefManager m_ObjectDefManager;

    // Links the set as its loader's calling order has it: marks it loaded and
    // current, links the common data file and then the language one (each
    // when both its images are present), marks it linked and clears the
    // current set. `name` names the set in messages; `commonGpu` and
    // `localeGpu` name the graphics images. A set whose data file is refused,
    // or has only one of its data and relocation images, is refused whole:
    // nothing of it stays linked, and false comes back with the reason in
    // `why` (`whySize` bytes) when one is given.
    bool Link(const char* name, const char* commonGpu, const char* localeGpu, char* why = nullptr,
              uint32_t whySize = 0);

    // Unlinks both data files (when linked), the set current meanwhile, and
    // takes back the graphics images' names.
    void Unlink();
};

// The set being linked or unlinked; null otherwise.
extern ViffLoadSet* g_viff_current_loadset;
