#pragma once

#include <cstdint>

#include "online/NetTypes.h"
#include "online/match/NetCharacter.h"

// The users of this console who take part online, at most 4. Entry 0 is
// the primary user: a registered user added while entry 0 is a guest goes
// in front, so a list with any registered user starts with one.
class NetLocals {
public:
    static constexpr uint32_t kMaxLocals = 4;
    static constexpr uint32_t kNameChars = 22; // UTF-8, with the terminator

    struct Local {
        uint8_t uPadIndex = 0;
        uint8_t uNationality = 0;
        NetOnlineId onlineId = 0;
        char name[kNameChars] = {};
        NetCharacter character;
    };

    void Reset() { m_uNumLocals = 0; }
    // Adds the user of controller `padIndex`; false (the list unchanged,
    // the reason on the network channel) when the list is full, the pad is
    // already in it, the user cannot be set up, or it would hold only
    // guests at its fourth entry.
    bool Add(uint8_t padIndex);
    // The character of the entry with that pad; nothing when none has it.
    void SetCharacter(uint8_t padIndex, const NetCharacter& character);

    uint32_t GetNumLocals() const { return m_uNumLocals; }
    uint8_t GetPadIndex(uint32_t i) const { return m_Locals[i].uPadIndex; }
    uint8_t GetNationality(uint32_t i) const { return m_Locals[i].uNationality; }
    NetOnlineId GetOnlineId(uint32_t i) const { return m_Locals[i].onlineId; }
    const char* GetName(uint32_t i) const { return m_Locals[i].name; }
    const NetCharacter& GetCharacter(uint32_t i) const { return m_Locals[i].character; }
    // The entry index of the user of that pad, or -1.
    int32_t GetPlayerIndexFromPadIndex(uint8_t padIndex) const;
    bool IsGuest(uint32_t i) const { return IsGuest(m_Locals[i]); }
    // True with the entry's index when an entry has that pad (or online
    // id); `index` ends at the count when none does.
    bool IsLocal(uint8_t padIndex, uint32_t& index) const;
    bool IsLocal(NetOnlineId onlineId, uint32_t& index) const;

    // The console's half: who the user of a pad is online. The online
    // service installs its own; until then (and after Set(nullptr)) every
    // user is the current licence's holder, registered, offline.
    class Platform {
    public:
        virtual ~Platform() = default;
        // Fills `local` (cleared, with its pad) for the user of `padIndex`.
        virtual bool SetupLocal(uint8_t padIndex, Local& local);
        virtual bool IsGuest(const Local&) { return false; }
        virtual bool AreOffline() { return true; }
        // Whether the local users may see what other players made (a
        // lobby's name).
        virtual bool CanUsersReceiveContent() { return true; }
    };
    static Platform& GetPlatform();
    static void SetPlatform(Platform* platform); // not owned

    static bool IsGuest(const Local& local) { return GetPlatform().IsGuest(local); }
    static bool AreOffline() { return GetPlatform().AreOffline(); }
    static bool CanUsersReceiveContent() { return GetPlatform().CanUsersReceiveContent(); }

private:
    uint8_t m_uNumLocals = 0;
    Local m_Locals[kMaxLocals];
};
