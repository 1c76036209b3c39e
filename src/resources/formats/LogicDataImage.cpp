#include "resources/formats/LogicDataImage.h"

#include <cmath>
#include <cstddef>

#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkPayload.h"
#include "resources/formats/PayloadTables.h"

namespace Viff::LogicData {

namespace {

constexpr uint32_t kHeaderSize = sizeof(LogicHeader);
constexpr uint32_t kHeaderScalarWords = 4; // name, version and the two counts
constexpr uint32_t kTriggersField = offsetof(LogicHeader, m_pTriggers);
constexpr uint32_t kAttributesField = offsetof(LogicHeader, m_pAttributes);
constexpr uint32_t kLocatorsField = offsetof(LogicHeader, m_pLocators);
constexpr uint32_t kTriggerCountField = offsetof(Trigger, m_numAttributes);
constexpr uint32_t kTriggerStartField = offsetof(Trigger, m_attributeStartIndex);

// The payload while it is checked: stored fields read big-endian, nothing
// written. Each table is claimed word by word, so no word is swapped twice.
class LogicCheck {
public:
    explicit LogicCheck(const ChunkPayload& payload)
        : m_payload(payload), m_data(payload.At<char>(0)), m_tables(payload, kHeaderSize)
    {
        m_numTriggers = LoadBE32(m_data + offsetof(LogicHeader, m_numTriggers));
        m_numLocators = LoadBE32(m_data + offsetof(LogicHeader, m_numLocators));
    }

    bool Run(const char** error)
    {
        // A pointer of an empty table is not followed, but the game tests
        // it for null (the attribute table's says whether there is one) and
        // turns it into an address: it is null or points into the chunk.
        for (const uint32_t field : {kTriggersField, kAttributesField, kLocatorsField}) {
            uint32_t target = 0;
            if (LoadBE32(m_data + field) != 0 && !m_payload.PointerTarget(field, 0, kHeaderSize, true, &target))
                return Fail("a pointer does not point past the header into the chunk", error);
        }
        if (!m_tables.Claim(kTriggersField, m_numTriggers, sizeof(Trigger), &m_triggers) ||
            !m_tables.Claim(kLocatorsField, m_numLocators, sizeof(Locator), &m_locators))
            return Fail("a table does not fit the chunk or overlaps another", error);
        // The attribute table holds every run a trigger names.
        uint64_t used = 0, named = 0;
        for (uint32_t t = 0; t < m_numTriggers; ++t) {
            const uint32_t record = m_triggers + t * static_cast<uint32_t>(sizeof(Trigger));
            const auto count = static_cast<int32_t>(LoadBE32(m_data + record + kTriggerCountField));
            const auto start = static_cast<int32_t>(LoadBE32(m_data + record + kTriggerStartField));
            if (count <= 0)
                continue;
            if (start < 0)
                return Fail("a trigger's attributes start before the attribute table", error);
            const uint64_t end = static_cast<uint64_t>(start) + static_cast<uint64_t>(count);
            used = end > used ? end : used;
            named += static_cast<uint64_t>(count);
        }
        // Each named attribute becomes an event: runs that share attributes
        // must not name more in all than the table holds.
        if (named > used)
            return Fail("the triggers name more attributes than the attribute table holds", error);
        if (used > 0 && LoadBE32(m_data + kAttributesField) == 0)
            return Fail("a trigger names attributes but there is no attribute table", error);
        m_numAttributes = static_cast<uint32_t>(used); // two 31-bit values at most
        if (!m_tables.Claim(kAttributesField, m_numAttributes, sizeof(TriggerAttribute), &m_attributes))
            return Fail("the attribute table does not fit the chunk or overlaps another table", error);
        return Values(error);
    }

    // Every stored field is a 32-bit word: the header's four scalars, and
    // the records of each table.
    void SwapToHost() const
    {
        for (uint32_t w = 0; w < kHeaderScalarWords; ++w)
            SwapBE32InPlace(m_data + w * 4);
        SwapWords(m_triggers, m_numTriggers * static_cast<uint32_t>(sizeof(Trigger)));
        SwapWords(m_attributes, m_numAttributes * static_cast<uint32_t>(sizeof(TriggerAttribute)));
        SwapWords(m_locators, m_numLocators * static_cast<uint32_t>(sizeof(Locator)));
    }

private:
    static bool Fail(const char* reason, const char** error)
    {
        *error = reason;
        return false;
    }

    // A trigger's place, facing and corners and a locator's floats are
    // finite numbers (a vector's fourth float is padding).
    bool Values(const char** error) const
    {
        auto finite = [this](uint32_t at, uint32_t count) {
            for (uint32_t k = 0; k < count; ++k)
                if (!std::isfinite(LoadBEFloat(m_data + at + 4 * k)))
                    return false;
            return true;
        };
        for (uint32_t t = 0; t < m_numTriggers; ++t) {
            const uint32_t record = m_triggers + t * static_cast<uint32_t>(sizeof(Trigger));
            for (uint32_t vector = offsetof(Trigger, m_position); vector < sizeof(Trigger); vector += 16)
                if (!finite(record + vector, 3))
                    return Fail("a trigger's place is not a finite number", error);
        }
        for (uint32_t l = 0; l < m_numLocators; ++l) {
            const uint32_t record = m_locators + l * static_cast<uint32_t>(sizeof(Locator));
            if (!finite(record + offsetof(Locator, m_fSequenceStartFrameMultiplier), 3) ||
                !finite(record + offsetof(Locator, m_fPositionAsFloats), 3) ||
                !finite(record + offsetof(Locator, m_fRotationAsFloats), 4))
                return Fail("a locator's value is not a finite number", error);
        }
        return true;
    }

    void SwapWords(uint32_t offset, uint32_t bytes) const
    {
        for (uint32_t at = 0; at < bytes; at += 4)
            SwapBE32InPlace(m_data + offset + at);
    }

    const ChunkPayload& m_payload;
    char* m_data;
    PayloadTables m_tables;
    uint32_t m_numTriggers, m_numLocators, m_numAttributes = 0;
    uint32_t m_triggers = 0, m_attributes = 0, m_locators = 0;
};

} // namespace

bool CheckAndSwapLogicData(const ChunkPayload& payload, const char** error)
{
    return CheckThenSwap<LogicCheck>(payload, kHeaderSize, error);
}

} // namespace Viff::LogicData
