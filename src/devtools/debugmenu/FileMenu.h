#pragma once

#include <cstddef>
#include <cstdint>

#include "devtools/debugmenu/KoDebugMenu.h"
#include "resources/loading/DirectoryRead.h"

// A page-menu entry that browses a directory tree on the disc from a root,
// listing directories and the files of one extension (at most 64 entries),
// and hands the path of a chosen file to its callback. Entered from its
// parent page, it draws its own page; stepping back out of the root
// returns to the parent.
class FileMenu final : public KoDebugMenuInterface {
public:
    static constexpr uint32_t kMaxEntries = 64;
    static constexpr size_t kPathSize = 256;

    FileMenu(const char* text, const char* root, const char* extension, void (*function)(char*), bool visible);

    // Back to the root, listed afresh.
    void Reset();

    void Render(int x, int y, unsigned int colour) override;
    void Render(int colour) override;
    void Select() override;
    void Deselect() override;
    bool IsMenu() override { return true; }
    void Up() override;
    void Down() override;

    bool m_bVisible;
    char m_szText[kPathSize] = "";
    char m_szRoot[kPathSize] = "";
    char m_szPath[kPathSize] = ""; // the directory shown, or the file chosen
    char m_szExtension[5] = "";
    uint32_t m_uNumEntries = 0;
    uint32_t m_uCurrentEntry = 0;
    DirectoryRead::Entry m_Entry[kMaxEntries];
    void (*m_Function)(char*);

private:
    void List();
};

// Copies at most `size` bytes of `source`, 'A'-'Z' lowered, and always
// terminates the copy (a longer source is cut).
void _str_lower(char* destination, unsigned long size, const char* source);
