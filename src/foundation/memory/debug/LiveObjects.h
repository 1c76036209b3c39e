#pragma once

#include <unordered_set>

// The objects of one kind constructed and not yet destroyed, so holders that
// keep no ownership (script handles) can tell a live object from a gone
// one. The kind's constructors add and its destructor removes. The set is
// never destroyed, so objects destroyed during program exit still find it.
template <typename T>
class LiveObjects {
public:
    static void Add(const T* object) { Set().insert(object); }
    static void Remove(const T* object) { Set().erase(object); }
    static bool Contains(const T* object) { return object != nullptr && Set().count(object) != 0; }

private:
    static std::unordered_set<const T*>& Set()
    {
        static auto* set = new std::unordered_set<const T*>;
        return *set;
    }
};
