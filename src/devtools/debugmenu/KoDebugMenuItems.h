#pragma once

#include <cstdint>

#include "devtools/debugmenu/KoDebugMenu.h"
#include "foundation/maths/KoVector3.h"
#include "script/VrnScriptVM.h"

// The page menu's items: script global variables chosen from named values
// or stepped between bounds, a function with a text parameter, expandable
// tree lines, and a colour edited as RGB or HSV. Labels are kept, not
// copied; they print as text.

// One named value of an enumeration item.
struct KoDebugMenuEnum {
    const char* m_Name;
    VrnScriptVM::VMValue m_Value;
    KoDebugMenuEnum* m_pPrevious = nullptr;
    KoDebugMenuEnum* m_pNext = nullptr;
};

// Chooses one of its named values for a script global variable, which it
// creates (or shares) and sets to the default.
class KoEnumMenuItem final : public KoDebugMenuItem {
public:
    using VMValue = VrnScriptVM::VMValue;

    // A zero hash is the label's name hash.
    KoEnumMenuItem(const char* label, unsigned int hash, const VMValue& defaultValue);
    ~KoEnumMenuItem() override;

    // Appended; the first one added becomes current and sets the variable.
    void AddNameValuePair(const char* name, const VMValue& value);
    const char* GetSelectedName() const { return m_pCurrentEnum != nullptr ? m_pCurrentEnum->m_Name : nullptr; }
    bool SetSelectionByName(const char* name);
    void RemoveByName(const char* name);
    VMValue* GetValuePointer() { return m_pVariable; }

    void Render(int x, int y, unsigned int colour) override;
    void Left() override;
    void Right() override;

    uint32_t m_uGlobalHash;
    VMValue* m_pVariable;
    KoDebugMenuEnum* m_pFirstEnum = nullptr;
    KoDebugMenuEnum* m_pCurrentEnum = nullptr;
    uint32_t m_Index = 0;
    const char* m_EnumName;

private:
    void Assign();
};

// Steps a numeric script global variable between bounds; a variable that
// exists already keeps its value.
class KoValueMenuItem final : public KoDebugMenuItem {
public:
    using VMValue = VrnScriptVM::VMValue;

    KoValueMenuItem(const char* label, unsigned int hash, const VMValue& minimum, const VMValue& maximum,
                    const VMValue& step, const VMValue& defaultValue);
    ~KoValueMenuItem() override;

    void Render(int x, int y, unsigned int colour) override;
    void Left() override;
    void Right() override;

    const char* m_pName;
    uint32_t m_uGlobalHash;
    VMValue* m_pVariable;
    VMValue m_RangeMin;
    VMValue m_RangeMax;
    VMValue m_IncrementAmount;
};

// Calls its function with its parameter text when selected.
class KoFunctionMenuItem final : public KoDebugMenuItem {
public:
    KoFunctionMenuItem(const char* text, void (*function)(const char*), const char* parameters)
        : m_Text(text), m_Function(function), m_Parameters(parameters)
    {
    }
    void Render(int x, int y, unsigned int colour) override;
    void Select() override { m_Function(m_Parameters); }

    const char* m_Text;
    void (*m_Function)(const char*);
    const char* m_Parameters;
};

// One line of an expandable tree. Expanded, its children follow it in the
// enclosing list (and belong to that list); collapsed, it owns them.
class KoDebugTreeItem : public KoDebugMenuItem {
public:
    KoDebugTreeItem(const char* text, unsigned long overrideColour);
    ~KoDebugTreeItem() override;

    void SetText(const char* text);
    // Appended to the children; added to an expanded item it joins the
    // list after the last child.
    void AddChild(KoDebugTreeItem* child);
    bool IsExpanded() const { return m_pFirstChild != nullptr && m_pNext == m_pFirstChild; }

    void Render(int x, int y, unsigned int colour) override;
    // Collapse (the last child first) and expand.
    void Left() override;
    void Right() override;

    KoDebugTreeItem* m_pFirstChild = nullptr;
    KoDebugTreeItem* m_pLastChild = nullptr;
    char* m_pTextBuffer = nullptr;
    int8_t m_depth = 0;
};

// A tree line that calls back on Select and Action.
class KoDebugFuncTreeItem final : public KoDebugTreeItem {
public:
    using SelectFunc = void (*)(void*, void*);
    using ActionFunc = void (*)(int, void*, void*);

    KoDebugFuncTreeItem(const char* text, SelectFunc select, void* param1, void* param2)
        : KoDebugFuncTreeItem(text, select, nullptr, param1, param2)
    {
    }
    KoDebugFuncTreeItem(const char* text, SelectFunc select, ActionFunc action, void* param1, void* param2)
        : KoDebugTreeItem(text, 0), m_pSelectFunc(select), m_pActionFunc(action), m_pParam1(param1),
          m_pParam2(param2)
    {
    }

    void Select() override;
    void Action(int n) override;

    SelectFunc m_pSelectFunc;
    ActionFunc m_pActionFunc;
    void* m_pParam1;
    void* m_pParam2;
    void* m_pParam3 = nullptr; // the caller's further data for its callbacks
    void* m_pParam4 = nullptr;
    float m_fValue = 0.0f; // a value the caller's callbacks keep with the line
};

// A colour edited channel by channel, as RGB (0..1 each) or HSV (hue in
// degrees, saturation and value 0..1). The owner reads m_value.
class KoRGBMenuItem final : public KoDebugMenuItem {
public:
    KoRGBMenuItem(const char* name, const KoVector3& colour);

    void Render(int x, int y, unsigned int colour) override;
    void Left() override;
    void Right() override;
    // The next column: the three numbers, then the mode.
    void Select() override { m_selection = static_cast<uint8_t>((m_selection + 1) % 4); }

    static KoVector3 RGBToHSV(const KoVector3& rgb);
    static KoVector3 HSVToRGB(const KoVector3& hsv);

    const char* m_pName;
    int32_t m_nameLen;
    uint8_t m_selection = 0;
    uint8_t m_mode = 0; // 0 RGB, 1 HSV
    KoVector3 m_value;
    KoVector3 m_hsv;

private:
    void Step(float direction);
};
