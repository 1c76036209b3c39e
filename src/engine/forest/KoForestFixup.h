#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KoRenderForest;

// The fix-up of forest images, in two steps so that a set of forests (the
// forests of one chunk) is either fixed up whole or left untouched: Add
// checks one forest and plans its fix-up; Apply carries out every plan.
class KoForestFixup {
public:
    KoForestFixup();
    ~KoForestFixup();
    KoForestFixup(const KoForestFixup&) = delete;
    KoForestFixup& operator=(const KoForestFixup&) = delete;

    // Checks the forest record at `forest` (offsets count from `dataBase`,
    // `dataSize` bytes; texels and vertex arrays from `graphicsBase`,
    // `graphicsSize` bytes). False, with the reason in Error(), for a
    // malformed image, for one fixed up already, and for one that shares
    // bytes with a forest added before.
    bool Add(uint8_t* forest, uint8_t* dataBase, uint32_t dataSize, uint8_t* graphicsBase, uint32_t graphicsSize);
    // Fixes every added forest up. False, writing nothing, when the hardware
    // texture objects cannot be allocated.
    bool Apply();

    const std::string& Error() const { return m_error; }

    // Whether `forest` is a fixed-up forest that has not been cleaned up.
    static bool IsFixedUp(const KoRenderForest* forest);
    // Forgets a forest that is cleaned up (its memory may be reused).
    static void Forget(const KoRenderForest* forest);

private:
    struct Plan;
    std::vector<Plan*> m_plans;
    std::string m_error;
};
