/*
 * Builds a complete UI set in one constructor and takes it apart in the destructor. Text is parsed
 * into a common and a language writer, each writer's data and relocation bytes are copied into new
 * buffers held by the set's file fields, and Link then runs over those buffers. Unlink has to come
 * before the buffers are freed, because linked tables point into them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UiSource.h"
#include "foundation/DebugTTY.h"
#include "ui/viff/ViffChunkHandlers.h"
#include "ui/viff/ViffLoadSet.h"

// A UI set built from its text form, its files copied into game-heap
// buffers as a loader places them, and linked into a ViffLoadSet for the
// fixture's life.
class UiTestSet {
public:
    explicit UiTestSet(const std::string& text) : UiTestSet(Parse(text)) {}
    explicit UiTestSet(const UiFileWriter& common, const UiFileWriter& language = {}) : UiTestSet(UiSetSource{common, language}) {}
    explicit UiTestSet(const UiSetSource& source)
    {
        Take(source.common, &m_set->p_common_dat_file, &m_set->common_dat_file_size, &m_set->p_common_rel_file,
             &m_set->common_rel_file_size);
        Take(source.language, &m_set->p_locale_dat_file, &m_set->locale_dat_file_size, &m_set->p_locale_rel_file,
             &m_set->locale_rel_file_size);
        // The loader is global, so the static makes the handlers register once per process,
        // however many sets a test program builds.
        static const bool registered =
            (RegisterViffChunkHandlers(g_viff_loader), RegisterViffTextureHandler(g_viff_loader), true);
        (void)registered;
        // Link's messages are muted by clearing the global output mask, which is put back at once
        // so that a test's own setting survives.
        const uint32_t tty = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        m_set->Link("test", "test.gpu", "test_EN.gpu");
        g_activeTTYOutputTypes = tty;
    }
    ~UiTestSet()
    {
        m_set->Unlink();
        for (void* file : {m_set->p_common_dat_file, m_set->p_common_rel_file, m_set->p_locale_dat_file,
                           m_set->p_locale_rel_file})
            delete[] static_cast<char*>(file);
    }
    UiTestSet(const UiTestSet&) = delete;
    UiTestSet& operator=(const UiTestSet&) = delete;

    ViffLoadSet* Set() { return m_set.get(); }

    // A set that breaks the game's rules, to show what the runtime does
    // with it.
    static UiSetSource Malformed(const std::string& text)
    {
        UiSetSource source;
        std::string error;
        EXPECT_TRUE(ParseUiSource(text, &source, &error, nullptr, {}, UiSourceRules::kAnyShape)) << error;
        return source;
    }

private:
    static UiSetSource Parse(const std::string& text)
    {
        UiSetSource source;
        std::string error;
        // A parse error fails the test but does not stop it: construction goes on with whatever
        // the source holds by then.
        EXPECT_TRUE(ParseUiSource(text, &source, &error)) << error;
        return source;
    }
    static void Copy(const std::vector<uint8_t>& bytes, void** data, uint32_t* size)
    {
        // Empty bytes leave both outputs alone, so the set keeps its initial pointer and size for
        // that file.
        if (bytes.empty())
            return;
        char* buffer = new char[bytes.size()];
        std::memcpy(buffer, bytes.data(), bytes.size());
        *data = buffer;
        *size = static_cast<uint32_t>(bytes.size());
    }
    static void Take(const UiFileWriter& writer, void** dat, uint32_t* datSize, void** rel, uint32_t* relSize)
    {
        Copy(writer.Dat(), dat, datSize);
        Copy(writer.Rel(), rel, relSize);
    }

    std::unique_ptr<ViffLoadSet> m_set = std::make_unique<ViffLoadSet>(); // in the arena: words name it
};
