#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Heap.h"
#include "foundation/memory/GlobalAllocation.h"

// Installs game hooks that record what the audio library says and asks, for
// as long as it lives; temporary memory comes from the main heap. File names translate to themselves on the disc
// (length unknown, offset 0) unless a test names a container for them.
class AudioTestHooks {
public:
    struct OutOfMemory {
        const XoAL0_Heap* heap;
        bool isData;
    };
    struct Container {
        std::string name;      // the audio file's name as asked
        std::string discFile;  // where it lies
        uint32_t offset;
        int32_t length;
    };

    AudioTestHooks()
    {
        s_self = this;
        XoSetGameHooks({Output, OutputXY, AllocateTemporary, FreeTemporary, Translate, nullptr, nullptr,
                        OutOfMemoryHook});
    }
    ~AudioTestHooks()
    {
        XoSetGameHooks({});
        s_self = nullptr;
    }
    AudioTestHooks(const AudioTestHooks&) = delete;
    AudioTestHooks& operator=(const AudioTestHooks&) = delete;

    // Everything said since the last call, joined.
    std::string Take()
    {
        std::string all;
        for (const std::string& line : m_messages)
            all += line;
        m_messages.clear();
        return all;
    }

    std::vector<OutOfMemory> outOfMemory;
    std::vector<std::string> rejected;   // names the translation refuses
    std::vector<Container> containers;   // names that lie inside another file
    std::vector<std::string> translated; // every name asked, in order
    std::vector<std::string> screen;     // on-screen text as "column,row:text"
    int temporaryBlocks = 0;             // temporary memory handed out and not yet back

private:
    static void Output(const char* text) { s_self->m_messages.emplace_back(text); }
    static void OutputXY(int32_t column, int32_t row, const char* text)
    {
        s_self->screen.push_back(std::to_string(column) + "," + std::to_string(row) + ":" + text);
    }

    static int32_t Translate(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                             uint32_t room, uint32_t* handle, bool* alreadyOpen)
    {
        s_self->translated.emplace_back(name);
        for (const std::string& refused : s_self->rejected)
            if (refused == name)
                return 1;
        *length = -1;
        *offset = 0;
        *handle = 0xFFFFFFFFu;
        *alreadyOpen = false;
        std::string where = name;
        for (const Container& c : s_self->containers) {
            if (c.name == name) {
                where = c.discFile;
                *offset = c.offset;
                *length = c.length;
            }
        }
        std::strncpy(translatedName, where.c_str(), room);
        return 0;
    }

    static void* AllocateTemporary(uint32_t size, uint32_t alignment)
    {
        void* block = mem::memalign(alignment, size);
        s_self->temporaryBlocks += block != nullptr ? 1 : 0;
        return block;
    }
    static void FreeTemporary(void* block)
    {
        s_self->temporaryBlocks -= block != nullptr ? 1 : 0;
        mem::free(block);
    }

    static void OutOfMemoryHook(XoAL0_Heap* heap, bool isData) { s_self->outOfMemory.push_back({heap, isData}); }

    static inline AudioTestHooks* s_self = nullptr;
    std::vector<std::string> m_messages;
};
