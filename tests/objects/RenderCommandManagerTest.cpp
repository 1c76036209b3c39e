/*
 * Exercises the render command manager, which keeps a separate list of callbacks for each kind:
 * Start empties a kind's list, AddCommand appends up to the capacity given at construction, and
 * ProcessCommands runs the list in order without emptying it. The callback writes to one shared
 * log, cleared before each test, so the text left there shows which commands ran and in what
 * order.
 */
#include <string>
#include <vector>

#include "../platform/AssertCounter.h"
#include "objects/BKTRenderCommandManager.h"

namespace {

using Kind = BKTRenderCommandManager::RenderCommand_t;

// Each command appends its context's text and, when given, its data's.
std::string g_log;
void Note(void* context, void* data)
{
    g_log += static_cast<const char*>(context);
    if (data != nullptr)
        g_log += static_cast<const char*>(data);
}

// Writable arrays, since a command's context and data are plain void pointers and a string literal
// would not convert to one.
char kA[] = "a", kB[] = "b", kC[] = "c", kD[] = "d", kStar[] = "*";

class RenderCommandManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    BKTRenderCommandManager m_commands{3};
};

TEST_F(RenderCommandManagerTest, CommandsRunInOrderUpToTheCapacity)
{
    m_commands.Start(BKTRenderCommandManager::kRender);
    for (char* c : {kA, kB, kC, kD})
        m_commands.AddCommand(BKTRenderCommandManager::kRender, Note, c, nullptr);
    m_commands.ProcessCommands(BKTRenderCommandManager::kRender);
    EXPECT_EQ(g_log, "abc") << "the fourth is dropped";
    m_commands.ProcessCommands(BKTRenderCommandManager::kRender);
    EXPECT_EQ(g_log, "abcabc") << "running does not empty the list";

    g_log.clear();
    m_commands.Start(BKTRenderCommandManager::kRender);
    m_commands.AddCommand(BKTRenderCommandManager::kRender, Note, kD, kStar);
    m_commands.ProcessCommands(BKTRenderCommandManager::kRender);
    EXPECT_EQ(g_log, "d*") << "Start makes room again";
}

TEST_F(RenderCommandManagerTest, KindsAreIndependent)
{
    // Nothing has set this list up, so its count must be zero from construction.
    m_commands.ProcessCommands(BKTRenderCommandManager::kSpare);
    EXPECT_EQ(g_log, "") << "never started";

    m_commands.Start(BKTRenderCommandManager::kPrepareForRendering);
    m_commands.AddCommand(BKTRenderCommandManager::kPrepareForRendering, Note, kA, nullptr);
    m_commands.Start(BKTRenderCommandManager::kRender);
    // Together with the one above this makes four commands; all run, as the capacity of 3 counts
    // per kind.
    for (char* c : {kB, kC, kD})
        m_commands.AddCommand(BKTRenderCommandManager::kRender, Note, c, nullptr);
    m_commands.Start(BKTRenderCommandManager::kSpare);
    m_commands.ProcessCommands(BKTRenderCommandManager::kPrepareForRendering);
    m_commands.ProcessCommands(BKTRenderCommandManager::kRender);
    EXPECT_EQ(g_log, "abcd");
    EXPECT_EQ(m_commands.m_auNumCommands[BKTRenderCommandManager::kSpare], 0u);
}

TEST_F(RenderCommandManagerTest, NullCallbacksAndUnknownKindsAreRefused)
{
    AssertCounter asserts;
    m_commands.Start(BKTRenderCommandManager::kRender);
    m_commands.AddCommand(BKTRenderCommandManager::kRender, nullptr, kA, nullptr);
    m_commands.AddCommand(static_cast<Kind>(3), Note, kA, nullptr);
    m_commands.ProcessCommands(static_cast<Kind>(7));
    // One assert for each refused call: the null callback, the add to kind 3 and the processing of
    // kind 7.
    EXPECT_EQ(asserts.Failures(), 3);
    EXPECT_EQ(m_commands.m_auNumCommands[BKTRenderCommandManager::kRender], 0u);
    m_commands.ProcessCommands(BKTRenderCommandManager::kRender);
    EXPECT_EQ(g_log, "");
}

} // namespace
