#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

// Name hash -> record inside a linked file. The first registration of a
// name wins; unregistering removes the entry only when it is the record
// being unregistered, so unlinking one file never drops another file's
// entry of the same name.
template <typename T>
class ChunkRegistry {
public:
    // False (and nothing changes) when the name is registered already.
    bool Register(uint32_t nameHash, T* record) { return m_entries.emplace(nameHash, record).second; }

    void Unregister(uint32_t nameHash, const T* record)
    {
        const auto it = m_entries.find(nameHash);
        if (it != m_entries.end() && it->second == record)
            m_entries.erase(it);
    }

    T* Find(uint32_t nameHash) const
    {
        const auto it = m_entries.find(nameHash);
        return it != m_entries.end() ? it->second : nullptr;
    }

    size_t Count() const { return m_entries.size(); }

private:
    std::map<uint32_t, T*> m_entries;
};
