#include "devtools/debugmenu/FileMenu.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr KoDebugPrintColour kTitle{255, 0, 0, 255};
constexpr KoDebugPrintColour kEmpty{255, 64, 64, 255};
constexpr KoDebugPrintColour kDirectory{128, 255, 128, 255};
constexpr KoDebugPrintColour kFile{255, 255, 0, 255};

bool EndsWith(const char* name, const char* tail)
{
    const size_t length = std::strlen(name), tailLength = std::strlen(tail);
    return length >= tailLength && std::memcmp(name + length - tailLength, tail, tailLength) == 0;
}

// Light data baked for a model is no model of its own.
bool IsBakedLighting(const char* name)
{
    return EndsWith(name, "pcrt_sh_data.zif") || EndsWith(name, "pcrt_sh_data.vif");
}

void CopyText(char (&to)[FileMenu::kPathSize], const char* from) { std::snprintf(to, sizeof to, "%s", from); }

} // namespace

void _str_lower(char* destination, unsigned long size, const char* source)
{
    if (size == 0)
        return;
    unsigned long i = 0;
    for (; i + 1 < size && source[i] != '\0'; ++i)
        destination[i] = source[i] >= 'A' && source[i] <= 'Z' ? static_cast<char>(source[i] - 'A' + 'a') : source[i];
    destination[i] = '\0';
}

FileMenu::FileMenu(const char* text, const char* root, const char* extension, void (*function)(char*), bool visible)
    : m_bVisible(visible), m_Function(function)
{
    CopyText(m_szText, text);
    CopyText(m_szRoot, root);
    std::snprintf(m_szExtension, sizeof m_szExtension, "%s", extension);
    Reset();
}

void FileMenu::Reset()
{
    CopyText(m_szPath, m_szRoot);
    List();
}

void FileMenu::List()
{
    m_uNumEntries = 0;
    m_uCurrentEntry = 0;
    DirectoryRead directory;
    if (!directory.Open(m_szPath))
        return;
    do {
        const DirectoryRead::Entry& entry = directory.GetEntry();
        if (std::strcmp(entry.szName, ".") == 0 || std::strcmp(entry.szName, "..") == 0)
            continue;
        DirectoryRead::Entry& slot = m_Entry[m_uNumEntries];
        slot.bIsDirectory = entry.bIsDirectory;
        _str_lower(slot.szName, sizeof slot.szName, entry.szName);
        if (slot.bIsDirectory || (EndsWith(slot.szName, m_szExtension) && !IsBakedLighting(slot.szName)))
            ++m_uNumEntries;
    } while (m_uNumEntries < kMaxEntries && directory.GetNextEntry());
}

void FileMenu::Select()
{
    if (!m_bVisible || m_uNumEntries == 0)
        return;
    const DirectoryRead::Entry& entry = m_Entry[m_uCurrentEntry];
    char path[kPathSize];
    const int length = std::snprintf(path, sizeof path, "%s%s%s", m_szPath, m_szPath[0] != '\0' ? "/" : "",
                                     entry.szName);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path)
        return; // deeper than a path can hold: refused, the list stays
    std::memcpy(m_szPath, path, sizeof path);
    if (entry.bIsDirectory)
        List();
    else
        m_Function(m_szPath);
}

void FileMenu::Deselect()
{
    if (!m_bVisible)
        return;
    if (m_szPath[0] == '\0' || std::strcmp(m_szPath, m_szRoot) == 0) {
        if (m_pParent != nullptr)
            m_pParent->m_pSelectedSubMenu = nullptr;
        return;
    }
    char* slash = std::strrchr(m_szPath, '/');
    *(slash != nullptr ? slash : m_szPath) = '\0';
    List();
}

void FileMenu::Up()
{
    if (m_bVisible && m_uNumEntries != 0)
        m_uCurrentEntry = m_uCurrentEntry == 0 ? m_uNumEntries - 1 : m_uCurrentEntry - 1;
}

void FileMenu::Down()
{
    if (m_bVisible && m_uNumEntries != 0)
        m_uCurrentEntry = m_uCurrentEntry + 1 >= m_uNumEntries ? 0 : m_uCurrentEntry + 1;
}

void FileMenu::Render(int)
{
    if (!m_bVisible)
        return;
    KoDebugPrint(2, 1, kTitle, "%s", m_szText);
    if (m_uNumEntries == 0) {
        KoDebugPrint(2, 3, kEmpty, "<No Model Files>");
        return;
    }
    for (uint32_t i = 0; i < m_uNumEntries; ++i) {
        const KoDebugPrintColour colour = m_Entry[i].bIsDirectory ? kDirectory : kFile;
        const int row = 3 + static_cast<int>(i);
        if (i == m_uCurrentEntry)
            KoDebugPrint(4, row, colour, ">");
        KoDebugPrint(6, row, colour, "%s", m_Entry[i].szName);
    }
}

void FileMenu::Render(int x, int y, unsigned int colour) { KoDebugPrint(x, y, KoDebugMenuColour(colour), "%s", m_szText); }
