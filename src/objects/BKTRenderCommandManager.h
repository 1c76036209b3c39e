#pragma once

#include <cstdint>

// Deferred calls of the race's render side. During a pass each participant
// appends its work, with the state changes that must surround it, as
// (callback, object, data) commands; the owner then runs the list in one go,
// in the order it was recorded. Three independent lists, one per kind, each
// of a capacity fixed at construction.
class BKTRenderCommandManager {
public:
    using Callback = void (*)(void* context, void* data);

    struct RenderCommand {
        Callback m_pCommand = nullptr;
        void* m_pContext = nullptr; // the object the command works on
        void* m_pData = nullptr;    // extra data; may be null
    };

    // The list a command goes to: the race prepares through kind 0 and draws
    // through kind 1.
    enum RenderCommand_t : uint32_t { kPrepareForRendering = 0, kRender = 1, kSpare = 2, kNumKinds = 3 };

    explicit BKTRenderCommandManager(uint32_t capacity);
    ~BKTRenderCommandManager();
    BKTRenderCommandManager(const BKTRenderCommandManager&) = delete;
    BKTRenderCommandManager& operator=(const BKTRenderCommandManager&) = delete;

    // Forgets the kind's recorded commands.
    void Start(RenderCommand_t kind);
    // Appends a command. A full list drops it (logged once a pass) until the
    // next Start; a null callback is refused through the assertion handler.
    void AddCommand(RenderCommand_t kind, Callback command, void* context, void* data);
    // Runs the kind's commands in the order they were added; the list is kept,
    // so running it again repeats them.
    void ProcessCommands(RenderCommand_t kind) const;

    uint32_t m_uCommandStackSize;
    uint32_t m_auNumCommands[kNumKinds];
    RenderCommand* m_aaCommandStack[kNumKinds];

private:
    bool m_abDropLogged[kNumKinds] = {}; // one line per kind and pass
};
