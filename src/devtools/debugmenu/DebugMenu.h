#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

// The on-screen tree of labelled nodes a developer tunes the running game
// with: submenus, values edited in place (integers, floats, booleans),
// functions and lines of text, drawn as debug text and driven by the master
// controller. Opening it pauses the game's logic; closing it resumes what
// it paused. Labels are not copied: they must outlive their nodes.
class DebugMenu {
public:
    class DebugMenuNode {
    public:
        explicit DebugMenuNode(const char* name) : m_pName(name) {}
        virtual ~DebugMenuNode();
        DebugMenuNode(const DebugMenuNode&) = delete;
        DebugMenuNode& operator=(const DebugMenuNode&) = delete;

        // The flags make a float's step four times smaller (the first) or
        // larger; the menu itself passes neither.
        virtual bool Up(bool finer, bool coarser) = 0;
        virtual bool Down(bool finer, bool coarser) = 0;
        virtual bool Left() { return false; }
        virtual bool Right() { return false; }
        virtual bool Select() { return false; }
        // Whether the node can be entered (focused).
        virtual bool CanSelect() { return true; }
        // At text cell (x, y); `colour` packs red in bits 0-7 up to alpha.
        virtual void Render(int x, int y, uint32_t colour, bool renderChildren) = 0;
        virtual DebugMenuNode* GetChild() const { return nullptr; }

        const char* m_pName;
        DebugMenuNode* m_pPrevious = nullptr;
        DebugMenuNode* m_pNext = nullptr; // owns the rest of the sibling chain
    };

    class DebugMenuNode_Text : public DebugMenuNode {
    public:
        using DebugMenuNode::DebugMenuNode;
        bool Up(bool, bool) override { return false; }
        bool Down(bool, bool) override { return false; }
        bool CanSelect() override { return false; }
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;
    };

    class DebugMenuNode_Int : public DebugMenuNode {
    public:
        DebugMenuNode_Int(const char* name, int32_t* value, int32_t minimum = INT32_MIN, int32_t maximum = INT32_MAX)
            : DebugMenuNode(name), m_pValue(value), m_iMin(minimum), m_iMax(maximum)
        {
        }
        bool Up(bool, bool) override;
        bool Down(bool, bool) override;
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;

        int32_t* m_pValue;
        int32_t m_iMin;
        int32_t m_iMax;
    };

    class DebugMenuNode_Float : public DebugMenuNode {
    public:
        DebugMenuNode_Float(const char* name, float* value, float minimum, float maximum, float step)
            : DebugMenuNode(name), m_pValue(value), m_minValue(minimum), m_maxValue(maximum), m_incValue(step)
        {
        }
        bool Up(bool finer, bool coarser) override;
        bool Down(bool finer, bool coarser) override;
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;

        float* m_pValue;
        float m_minValue;
        float m_maxValue;
        float m_incValue;
        bool m_bNormalised = false;

    private:
        float Step(bool finer, bool coarser) const;
    };

    class DebugMenuNode_KoFloatInVec : public DebugMenuNode {
    public:
        DebugMenuNode_KoFloatInVec(const char* name, KoFloatInVec* value, const KoFloatInVec& minimum,
                                   const KoFloatInVec& maximum, const KoFloatInVec& step)
            : DebugMenuNode(name), m_pValue(value), m_minValue(minimum), m_maxValue(maximum), m_incValue(step)
        {
        }
        bool Up(bool finer, bool coarser) override;
        bool Down(bool finer, bool coarser) override;
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;

        KoFloatInVec* m_pValue;
        KoFloatInVec m_minValue;
        KoFloatInVec m_maxValue;
        KoFloatInVec m_incValue;
        bool m_bNormalised = false;

    private:
        KoFloatInVec Step(bool finer, bool coarser) const;
    };

    class DebugMenuNode_Bool : public DebugMenuNode {
    public:
        DebugMenuNode_Bool(const char* name, bool* value) : DebugMenuNode(name), m_pValue(value) {}
        bool Up(bool, bool) override { return Toggle(); }
        bool Down(bool, bool) override { return Toggle(); }
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;

        bool* m_pValue;

    private:
        bool Toggle();
    };

    using Callback = void (*)(void* context);

    class DebugMenuNode_Function : public DebugMenuNode {
    public:
        DebugMenuNode_Function(const char* name, Callback callback, void* context)
            : DebugMenuNode(name), m_pCallback(callback), m_pCallbackContext(context)
        {
        }
        bool Up(bool, bool) override { return false; }
        bool Down(bool, bool) override { return false; }
        bool Select() override;
        bool CanSelect() override { return false; }
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;

        static constexpr int32_t kFlashRenders = 60;

        Callback m_pCallback;
        void* m_pCallbackContext;
        int32_t m_iFlashTimeout = 0;
    };

    class DebugMenuNode_SubMenu : public DebugMenuNode {
    public:
        using DebugMenuNode::DebugMenuNode;
        ~DebugMenuNode_SubMenu() override;

        bool Up(bool finer, bool coarser) override;
        bool Down(bool finer, bool coarser) override;
        bool Left() override;
        bool Right() override;
        bool Select() override;
        void Render(int x, int y, uint32_t colour, bool renderChildren) override;
        DebugMenuNode* GetChild() const override { return m_pChildOptions; }

        void AppendChildNode(DebugMenuNode* node);
        // Removes the first direct child of that label with all below it;
        // the highlight moves to a remaining child and the entry is left.
        void DestroyChildTree(const char* name);
        bool Exists(const char* name) const;

        DebugMenuNode* m_pChildOptions = nullptr; // owned
        DebugMenuNode* m_pHighlightedOption = nullptr;
        DebugMenuNode* m_pSelectedOption = nullptr;

    private:
        // Enters the highlighted child, or runs it when it cannot be entered.
        bool EnterHighlighted();
    };

    using ValueChangedCallback = void (*)(void* context, DebugMenuNode* node);

    static DebugMenuNode_SubMenu* Root(const char* name);
    static DebugMenuNode_SubMenu* GetRoot() { return g_pMenuRoot; }
    static DebugMenuNode_SubMenu* Menu(DebugMenuNode_SubMenu* parent, const char* name);
    static void Int(DebugMenuNode_SubMenu* parent, const char* name, int32_t* value, int32_t minimum,
                    int32_t maximum);
    static void Int(DebugMenuNode_SubMenu* parent, const char* name, int32_t* value);
    static void Float(DebugMenuNode_SubMenu* parent, const char* name, float* value, float minimum, float maximum,
                      float step);
    static void FloatInVec(DebugMenuNode_SubMenu* parent, const char* name, KoFloatInVec* value,
                           const KoFloatInVec& minimum, const KoFloatInVec& maximum, const KoFloatInVec& step);
    static void Bool(DebugMenuNode_SubMenu* parent, const char* name, bool* value);
    static void Function(DebugMenuNode_SubMenu* parent, const char* name, Callback callback, void* context);
    static void Text(DebugMenuNode_SubMenu* parent, const char* name);

    static void Show(bool show);
    static bool IsActive() { return g_showDebugMenu && g_pMenuRoot != nullptr; }
    // Once per logic step: the open/close pair and the navigation.
    static void HandleInput();
    // Once per rendered frame: queues the menu as debug text.
    static void Render();
    static void SetValueChangedCallback(ValueChangedCallback callback, void* context);
    // Tells the value-changed hook that `node` changed its value.
    static void ValueChanged(DebugMenuNode* node);
    // Gives the whole tree back and clears the state (tests start afresh).
    static void Destroy();

    // Whether the key repeat moves at step `n` of holding with half a
    // second of `halfSecond` steps.
    static bool RepeatFires(uint32_t n, uint32_t halfSecond);

    static DebugMenuNode_SubMenu* g_pMenuRoot;
    static bool g_showDebugMenu;
    static bool g_debugCausedPaused;
    static uint32_t g_uShowCount;
    static uint32_t g_uUpCount;
    static uint32_t g_uDownCount;
    static ValueChangedCallback s_pValueChangedCallback;
    static void* s_pValueChangedCallbackContext;
};
