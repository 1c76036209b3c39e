#include "ui/viff/ViffLoadSet.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ui/viff/ViffLoader.h"

ViffLoadSet* g_viff_current_loadset = nullptr;

namespace {

void CopyName(char (&to)[300], const char* from)
{
    std::snprintf(to, sizeof(to), "%s", from != nullptr ? from : "");
}

// Links one part's data file with its relocation file; a part with neither
// is absent. False, with the reason, for a part the linker refuses or that
// lacks one of the two.
bool LinkPart(void* dat, uint32_t datSize, void* rel, uint32_t relSize, const char* name, const char* part,
              char* why, uint32_t whySize)
{
    if (dat == nullptr && rel == nullptr)
        return true;
    std::string refusal = dat == nullptr ? "its data file is missing" : "its relocation file is missing";
    if (dat != nullptr && rel != nullptr) {
        char label[600];
        std::snprintf(label, sizeof(label), "%s %s", name, part);
        if (g_viff_loader.LinkFile(ViffFileHandle{static_cast<char*>(dat), static_cast<int32_t>(datSize)},
                                   ViffFileHandle{static_cast<char*>(rel), static_cast<int32_t>(relSize)}, label,
                                   &refusal))
            return true;
    }
    if (why != nullptr && whySize != 0)
        std::snprintf(why, whySize, "its %s data is refused: %s", part, refusal.c_str());
    return false;
}

} // namespace

bool ViffLoadSet::Link(const char* name, const char* commonGpu, const char* localeGpu, char* why, uint32_t whySize)
{
    m_is_loaded = true;
    g_viff_current_loadset = this;
    // The graphics images are handed to the texture manager by name; the
    // texels themselves travel in the data files' texture chunks.
    CopyName(common_gpu_filename, commonGpu);
    if (p_common_gpu_file != nullptr)
        m_TextureManager.RegisterTextureData(static_cast<unsigned char*>(p_common_gpu_file), common_gpu_filename,
                                             common_gpu_file_size);
    bool linked = LinkPart(p_common_dat_file, common_dat_file_size, p_common_rel_file, common_rel_file_size, name,
                           "common", why, whySize);
    CopyName(locale_gpu_filename, localeGpu);
    if (p_locale_gpu_file != nullptr)
        m_TextureManager.RegisterTextureData(static_cast<unsigned char*>(p_locale_gpu_file), locale_gpu_filename,
                                             locale_gpu_file_size);
    linked = linked && LinkPart(p_locale_dat_file, locale_dat_file_size, p_locale_rel_file, locale_rel_file_size,
                                name, "language", why, whySize);
    m_is_linked = true;
    g_viff_current_loadset = nullptr;
    // Half a set would show screens without the objects, texts or textures
    // the other half holds: it goes whole.
    if (!linked)
        Unlink();
    return linked;
}

void ViffLoadSet::Unlink()
{
    g_viff_current_loadset = this;
    if (m_is_linked) {
        if (p_common_dat_file != nullptr)
            g_viff_loader.UnlinkFile(ViffFileHandle{static_cast<char*>(p_common_dat_file),
                                                    static_cast<int32_t>(common_dat_file_size)});
        if (p_locale_dat_file != nullptr)
            g_viff_loader.UnlinkFile(ViffFileHandle{static_cast<char*>(p_locale_dat_file),
                                                    static_cast<int32_t>(locale_dat_file_size)});
    }
    if (p_common_gpu_file != nullptr)
        m_TextureManager.UnregisterTextureData(common_gpu_filename);
    if (p_locale_gpu_file != nullptr)
        m_TextureManager.UnregisterTextureData(locale_gpu_filename);
    m_is_linked = false;
    g_viff_current_loadset = nullptr;
}
