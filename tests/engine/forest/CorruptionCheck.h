#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ForestFixtures.h"
#include "engine/forest/KoForestFixup.h"

// One corruption of a well-formed forest: a field changed before the fix-up.
struct Corruption {
    const char* what;
    const char* reason; // the start of the refusal's message
    std::function<void(StoredForest&)> apply;
};

// Each case's image is refused with its reason and left exactly as stored.
inline void ExpectEachRefusedUntouched(const model::Forest& forest, const std::vector<Corruption>& cases)
{
    for (const Corruption& c : cases) {
        model::Images images = model::BuildForest(forest);
        StoredForest stored{images.data};
        c.apply(stored);
        GameBuffer data(images.data);
        GameBuffer graphics(images.graphics);
        KoForestFixup fixup;
        EXPECT_FALSE(fixup.Add(data.Data(), data.Data(), data.Size(), graphics.Data(), graphics.Size())) << c.what;
        EXPECT_EQ(fixup.Error().rfind(c.reason, 0), 0u) << c.what << ": " << fixup.Error();
        EXPECT_TRUE(fixup.Apply());
        EXPECT_EQ(data.Bytes(), images.data) << c.what;
    }
}
