#include "ui/viff/ViffLoadSet.h"

#include <cstdio>
#include <cstring>

#include "ui/viff/ViffLoader.h"

ViffLoadSet* g_viff_current_loadset = nullptr;

namespace {

void CopyName(char (&to)[300], const char* from)
{
    std::snprintf(to, sizeof(to), "%s", from != nullptr ? from : "");
}

void LinkPart(void* dat, uint32_t datSize, void* rel, uint32_t relSize, const char* name, const char* part)
{
    if (dat == nullptr || rel == nullptr)
        return;
    char label[600];
    std::snprintf(label, sizeof(label), "%s %s", name, part);
    g_viff_loader.LinkFile(ViffFileHandle{static_cast<char*>(dat), static_cast<int32_t>(datSize)},
                           ViffFileHandle{static_cast<char*>(rel), static_cast<int32_t>(relSize)}, label);
}

} // namespace

void ViffLoadSet::Link(const char* name, const char* commonGpu, const char* localeGpu)
{
    m_is_loaded = true;
    g_viff_current_loadset = this;
    // The graphics images are handed to the texture manager by name; the
    // texels themselves travel in the data files' texture chunks.
    CopyName(common_gpu_filename, commonGpu);
    if (p_common_gpu_file != nullptr)
        m_TextureManager.RegisterTextureData(static_cast<unsigned char*>(p_common_gpu_file), common_gpu_filename,
                                             common_gpu_file_size);
    LinkPart(p_common_dat_file, common_dat_file_size, p_common_rel_file, common_rel_file_size, name, "common");
    CopyName(locale_gpu_filename, localeGpu);
    if (p_locale_gpu_file != nullptr)
        m_TextureManager.RegisterTextureData(static_cast<unsigned char*>(p_locale_gpu_file), locale_gpu_filename,
                                             locale_gpu_file_size);
    LinkPart(p_locale_dat_file, locale_dat_file_size, p_locale_rel_file, locale_rel_file_size, name, "language");
    m_is_linked = true;
    g_viff_current_loadset = nullptr;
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
