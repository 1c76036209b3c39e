/*
 * Stores and loads an event's own fields without knowing its class: GetFields gives their kinds
 * and addresses, and the same list drives setting, writing, swapping and reading. The order in
 * that list therefore is the file format, and changing it changes what existing records mean.
 * Compact records give each field a 4-byte slot, while image records pack them.
 */
#include "track/triggers/TriggerEvent.h"

#include <cstddef>
#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

constexpr uint32_t kCompactFieldsAt = 4;
constexpr uint32_t kSlot = 4;

// The width in an image record only; a compact flag still takes a whole slot.
uint32_t FieldBytes(const TriggerEventField& f) { return f.m_kind == TriggerEventField::kFlag ? 1 : 4; }

} // namespace

void TriggerEvent::SetField(uint32_t field, uint32_t value)
{
    const TriggerEventFields fields = GetFields();
    if (field >= fields.m_uCount)
        return;
    const TriggerEventField& f = fields.m_aFields[field];
    if (f.m_kind == TriggerEventField::kFlag)
        *static_cast<bool*>(f.m_pValue) = value != 0;
    else
        std::memcpy(f.m_pValue, &value, sizeof value);
}

char* TriggerEvent::Export(char* p)
{
    // Clears the pad, the three bytes behind each flag and the unused tail, which nothing below
    // writes.
    std::memset(p, 0, m_ClassSize);
    StoreBE16(p, m_Type);
    const TriggerEventFields fields = GetFields();
    for (uint32_t i = 0; i < fields.m_uCount; ++i) {
        const TriggerEventField& f = fields.m_aFields[i];
        char* slot = p + kCompactFieldsAt + i * kSlot;
        if (f.m_kind == TriggerEventField::kFlag) {
            *slot = *static_cast<const bool*>(f.m_pValue) ? 1 : 0;
        } else {
            // Copied by bytes because the field may be a float or a signed integer; its bits go
            // out unchanged.
            uint32_t word;
            std::memcpy(&word, f.m_pValue, sizeof word);
            StoreBE32(slot, word);
        }
    }
    return p + m_ClassSize;
}

char* TriggerEvent::ExportSwapped(char* p)
{
    // On this little-endian host the big-endian load-and-store reverses the
    // bytes where they lie.
    SwapBE16InPlace(p);
    const TriggerEventFields fields = GetFields();
    // Flag slots are reversed as whole words too, so a set flag 01 00 00 00 becomes 00 00 00 01.
    for (uint32_t i = 0; i < fields.m_uCount; ++i)
        SwapBE32InPlace(p + kCompactFieldsAt + i * kSlot);
    return p + m_ClassSize;
}

const char* TriggerEvent::Import(const char* p, const char* end, TriggerRecordLayout layout)
{
    const TriggerEventFields fields = GetFields();
    uint32_t length = m_ClassSize;
    uint32_t at = kCompactFieldsAt;
    if (layout == TriggerRecordLayout::kImage) {
        if (end - p < static_cast<std::ptrdiff_t>(kImageHeaderSize))
            return nullptr;
        length = LoadBE16(p + kImageLengthOffset);
        // A checkpoint needs 12 + 4 + 4 = 20 bytes, an event with one flag 13. A longer record is
        // accepted and its extra bytes are skipped by the return value.
        uint32_t needed = kImageHeaderSize;
        for (uint32_t i = 0; i < fields.m_uCount; ++i)
            needed += FieldBytes(fields.m_aFields[i]);
        if (length < needed)
            return nullptr;
        at = kImageHeaderSize;
    }
    // The last check before the first field is stored, which is why a failed read leaves the event
    // unchanged.
    if (end - p < static_cast<std::ptrdiff_t>(length))
        return nullptr;
    for (uint32_t i = 0; i < fields.m_uCount; ++i) {
        const TriggerEventField& f = fields.m_aFields[i];
        if (f.m_kind == TriggerEventField::kFlag) {
            *static_cast<bool*>(f.m_pValue) = p[at] != 0;
        } else {
            const uint32_t word = LoadBE32(p + at);
            std::memcpy(f.m_pValue, &word, sizeof word);
        }
        at += layout == TriggerRecordLayout::kImage ? FieldBytes(f) : kSlot;
    }
    return p + length;
}
