/*
 * Records callbacks in three separate lists and runs a list on request. A pass calls Start to
 * empty its kind, AddCommand for each piece of work, then ProcessCommands. These calls share the
 * counts and the storage, which does not move after construction.
 */
#include "objects/BKTRenderCommandManager.h"

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"

BKTRenderCommandManager::BKTRenderCommandManager(uint32_t capacity) : m_uCommandStackSize(capacity)
{
    for (uint32_t k = 0; k < kNumKinds; ++k) {
        m_auNumCommands[k] = 0;
        m_aaCommandStack[k] = new RenderCommand[capacity];
    }
}

BKTRenderCommandManager::~BKTRenderCommandManager()
{
    for (RenderCommand* stack : m_aaCommandStack)
        delete[] stack;
}

void BKTRenderCommandManager::Start(RenderCommand_t kind)
{
    KART_ASSERT(kind < kNumKinds);
    if (kind >= kNumKinds)
        return;
    m_auNumCommands[kind] = 0;
    m_abDropLogged[kind] = false;
}

void BKTRenderCommandManager::AddCommand(RenderCommand_t kind, Callback command, void* context, void* data)
{
    KART_ASSERT(kind < kNumKinds && command != nullptr);
    if (kind >= kNumKinds || command == nullptr)
        return;
    uint32_t& count = m_auNumCommands[kind];
    // A capacity of 0 drops every command; with a capacity of 4, indices 0 to 3 are used.
    if (count >= m_uCommandStackSize) {
        // What is dropped is neither prepared nor drawn this pass; the game
        // goes on.
        if (!m_abDropLogged[kind])
            DebugTTYPrint(tty::kGraphics, "Render command list %u is full at %u commands: commands dropped\n", kind,
                          m_uCommandStackSize);
        m_abDropLogged[kind] = true;
        return;
    }
    m_aaCommandStack[kind][count++] = RenderCommand{command, context, data};
}

void BKTRenderCommandManager::ProcessCommands(RenderCommand_t kind) const
{
    KART_ASSERT(kind < kNumKinds);
    if (kind >= kNumKinds)
        return;
    const RenderCommand* stack = m_aaCommandStack[kind];
    // The count is read each turn, so a command that appends to its own kind is run in this same
    // call.
    for (uint32_t i = 0; i < m_auNumCommands[kind]; ++i)
        stack[i].m_pCommand(stack[i].m_pContext, stack[i].m_pData);
}
