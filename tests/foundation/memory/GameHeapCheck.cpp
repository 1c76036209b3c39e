// Linked into every test program: before the first test, proves that the
// program's objects come from the game heaps, as they do in the game.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/memory/ConsoleHeaps.h"

namespace {

class GameHeapCheck : public testing::Environment {
public:
    void SetUp() override
    {
        const auto object = std::make_unique<int>(1);
        const std::vector<double> array(1000);
        const std::string text(100, 'x');
        ASSERT_TRUE(MainHeap()->IsOurs(object.get())) << "global new does not use the main heap";
        ASSERT_TRUE(MainHeap()->IsOurs(array.data())) << "global new[] does not use the main heap";
        ASSERT_TRUE(MainHeap()->IsOurs(text.data())) << "the standard library does not use the main heap";
    }
};

[[maybe_unused]] testing::Environment* const s_check = testing::AddGlobalTestEnvironment(new GameHeapCheck);

} // namespace
