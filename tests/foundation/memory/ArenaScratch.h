#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

// Arena memory for one test: the ranges the managers under test manage, and
// the list managers themselves (their sentinel must have an arena address).
// Everything taken is given back, and everything made destroyed, when the
// scratch ends.
class ArenaScratch {
public:
    ArenaScratch() = default;
    ArenaScratch(const ArenaScratch&) = delete;
    ArenaScratch& operator=(const ArenaScratch&) = delete;
    ~ArenaScratch();

    void* Take(uint32_t size, uint32_t alignment = 256);

    template <typename T, typename... Args>
    T* Make(Args&&... args)
    {
        T* object = new (Take(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        m_destroy.push_back([object] { object->~T(); });
        return object;
    }

private:
    std::vector<void*> m_taken;
    std::vector<std::function<void()>> m_destroy;
};
