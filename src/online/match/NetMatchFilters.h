#pragma once

#include <cstdint>

// What a search asks of the matches it lists, in one word, bit 31 first:
//
//   31-24 minimum free user slots (signed)   23-16 slot type wanted
//   15    match mode must match             14    round state must match
//   13    nationality must match            12    a search among friends
//
// This console's search lists every hosting friend and applies none of
// them; they are kept for the drivers that read them.
class NetMatchFilters {
public:
    enum SlotType : uint32_t { SLOT_USER = 0, SLOT_USER_PLAYER, SLOT_SPECTATOR };

    int32_t GetMinSlotsFree() const { return static_cast<int8_t>(Get(kMinSlotsFree)); }
    void SetMinSlotsFree(int32_t slots) { Set(kMinSlotsFree, static_cast<uint8_t>(slots)); }
    SlotType GetSlotType() const { return static_cast<SlotType>(Get(kSlotType)); }
    void SetSlotType(SlotType type) { Set(kSlotType, type); }
    bool GetMatchMode() const { return Get(kMatchMode) != 0; }
    void SetMatchMode(bool on) { Set(kMatchMode, on); }
    bool GetRoundState() const { return Get(kRoundState) != 0; }
    void SetRoundState(bool on) { Set(kRoundState, on); }
    bool GetNationality() const { return Get(kNationality) != 0; }
    void SetNationality(bool on) { Set(kNationality, on); }
    bool GetFriends() const { return Get(kFriends) != 0; }
    void SetFriends(bool on) { Set(kFriends, on); }

    uint32_t GetWord() const { return m_Word; }

private:
    struct Field {
        uint32_t shift;
        uint32_t width;
    };
    static constexpr Field kMinSlotsFree{24, 8}, kSlotType{16, 8}, kMatchMode{15, 1}, kRoundState{14, 1},
        kNationality{13, 1}, kFriends{12, 1};

    uint32_t Get(Field field) const { return (m_Word >> field.shift) & ((1u << field.width) - 1); }
    void Set(Field field, uint32_t value)
    {
        const uint32_t mask = ((1u << field.width) - 1) << field.shift;
        m_Word = (m_Word & ~mask) | ((value << field.shift) & mask);
    }

    uint32_t m_Word = 0;
};
