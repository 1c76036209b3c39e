#include "devtools/debugmenu/KoDebugMenuItems.h"

#include <algorithm>
#include <cstring>

#include "foundation/VornHash.h"
#include "platform/ConsoleArithmetic.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kTiny = 0.000001f;

uint32_t ColourOr(uint32_t override, uint32_t colour) { return override != 0 ? override : colour; }

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

// --- enumeration ----------------------------------------------------------------

KoEnumMenuItem::KoEnumMenuItem(const char* label, unsigned int hash, const VMValue& defaultValue)
    : m_uGlobalHash(hash != 0 ? hash : Hash(label)), m_pVariable(VrnScriptVM::CreateGlobalVariable(m_uGlobalHash)),
      m_EnumName(label)
{
    if (m_pVariable != nullptr)
        *m_pVariable = defaultValue;
}

KoEnumMenuItem::~KoEnumMenuItem()
{
    VrnScriptVM::RemoveGlobalVariable(m_uGlobalHash);
    while (m_pFirstEnum != nullptr) {
        KoDebugMenuEnum* next = m_pFirstEnum->m_pNext;
        delete m_pFirstEnum;
        m_pFirstEnum = next;
    }
}

void KoEnumMenuItem::Assign()
{
    if (m_pVariable != nullptr && m_pCurrentEnum != nullptr)
        *m_pVariable = m_pCurrentEnum->m_Value;
}

void KoEnumMenuItem::AddNameValuePair(const char* name, const VMValue& value)
{
    auto* entry = new KoDebugMenuEnum{name, value};
    KoDebugMenuEnum* last = m_pFirstEnum;
    while (last != nullptr && last->m_pNext != nullptr)
        last = last->m_pNext;
    entry->m_pPrevious = last;
    (last != nullptr ? last->m_pNext : m_pFirstEnum) = entry;
    if (m_pCurrentEnum == nullptr) {
        m_pCurrentEnum = entry;
        Assign();
    }
}

bool KoEnumMenuItem::SetSelectionByName(const char* name)
{
    for (KoDebugMenuEnum* entry = m_pFirstEnum; entry != nullptr; entry = entry->m_pNext)
        if (std::strcmp(entry->m_Name, name) == 0) {
            m_pCurrentEnum = entry;
            Assign();
            return true;
        }
    return false;
}

void KoEnumMenuItem::RemoveByName(const char* name)
{
    KoDebugMenuEnum* entry = m_pFirstEnum;
    while (entry != nullptr && std::strcmp(entry->m_Name, name) != 0)
        entry = entry->m_pNext;
    if (entry == nullptr)
        return;
    if (entry->m_pPrevious != nullptr)
        entry->m_pPrevious->m_pNext = entry->m_pNext;
    else
        m_pFirstEnum = entry->m_pNext;
    if (entry->m_pNext != nullptr)
        entry->m_pNext->m_pPrevious = entry->m_pPrevious;
    if (m_pCurrentEnum == entry) {
        m_pCurrentEnum = entry->m_pPrevious != nullptr ? entry->m_pPrevious : m_pFirstEnum;
        Assign();
    }
    delete entry;
}

void KoEnumMenuItem::Right()
{
    if (m_pCurrentEnum == nullptr)
        return;
    m_pCurrentEnum = m_pCurrentEnum->m_pNext != nullptr ? m_pCurrentEnum->m_pNext : m_pFirstEnum;
    Assign();
}

void KoEnumMenuItem::Left()
{
    if (m_pCurrentEnum == nullptr)
        return;
    if (m_pCurrentEnum->m_pPrevious != nullptr) {
        m_pCurrentEnum = m_pCurrentEnum->m_pPrevious;
    } else {
        while (m_pCurrentEnum->m_pNext != nullptr)
            m_pCurrentEnum = m_pCurrentEnum->m_pNext;
    }
    Assign();
}

void KoEnumMenuItem::Render(int x, int y, unsigned int colour)
{
    // A script may have set the variable: the last entry holding its value
    // is shown.
    if (m_pVariable != nullptr)
        for (KoDebugMenuEnum* entry = m_pFirstEnum; entry != nullptr; entry = entry->m_pNext)
            if (entry->m_Value == *m_pVariable)
                m_pCurrentEnum = entry;
    KoDebugPrint(x, y, KoDebugMenuColour(ColourOr(m_overrideColour, colour)), "%s: %s", m_EnumName,
                 m_pCurrentEnum != nullptr ? m_pCurrentEnum->m_Name : "This enumerated type has no values");
}

// --- value ----------------------------------------------------------------------

KoValueMenuItem::KoValueMenuItem(const char* label, unsigned int hash, const VMValue& minimum, const VMValue& maximum,
                                 const VMValue& step, const VMValue& defaultValue)
    : m_pName(label), m_uGlobalHash(hash), m_pVariable(nullptr), m_RangeMin(minimum), m_RangeMax(maximum),
      m_IncrementAmount(step)
{
    VMValue existing;
    const bool existed = VrnScriptVM::GetGlobalVariable(m_uGlobalHash, &existing);
    m_pVariable = VrnScriptVM::CreateGlobalVariable(m_uGlobalHash);
    if (!existed && m_pVariable != nullptr)
        *m_pVariable = defaultValue;
}

KoValueMenuItem::~KoValueMenuItem() { VrnScriptVM::RemoveGlobalVariable(m_uGlobalHash); }

void KoValueMenuItem::Right()
{
    if (m_pVariable == nullptr)
        return;
    *m_pVariable += m_IncrementAmount;
    if (*m_pVariable > m_RangeMax)
        *m_pVariable = m_RangeMax;
}

void KoValueMenuItem::Left()
{
    if (m_pVariable == nullptr)
        return;
    *m_pVariable -= m_IncrementAmount;
    if (*m_pVariable < m_RangeMin)
        *m_pVariable = m_RangeMin;
}

void KoValueMenuItem::Render(int x, int y, unsigned int colour)
{
    KoDebugPrint(x, y, KoDebugMenuColour(ColourOr(m_overrideColour, colour)), "%s %s", m_pName,
                 m_pVariable != nullptr ? m_pVariable->AsString() : "");
}

// --- function -------------------------------------------------------------------

void KoFunctionMenuItem::Render(int x, int y, unsigned int colour)
{
    KoDebugPrint(x, y, KoDebugMenuColour(ColourOr(m_overrideColour, colour)), "%s", m_Text);
}

// --- tree -----------------------------------------------------------------------

KoDebugTreeItem::KoDebugTreeItem(const char* text, unsigned long overrideColour) : m_pTextBuffer(CopyText(text))
{
    m_overrideColour = static_cast<uint32_t>(overrideColour);
}

KoDebugTreeItem::~KoDebugTreeItem()
{
    if (!IsExpanded() && m_pFirstChild != nullptr) {
        KoDebugMenuItem* end = m_pLastChild->m_pNext;
        for (KoDebugMenuItem* child = m_pFirstChild; child != end;) {
            KoDebugMenuItem* next = child->m_pNext;
            delete child;
            child = next;
        }
    }
    delete[] m_pTextBuffer;
}

void KoDebugTreeItem::SetText(const char* text)
{
    char* copy = CopyText(text);
    delete[] m_pTextBuffer;
    m_pTextBuffer = copy;
}

void KoDebugTreeItem::AddChild(KoDebugTreeItem* child)
{
    child->m_depth = static_cast<int8_t>(m_depth + 1);
    if (m_pFirstChild == nullptr) {
        m_pFirstChild = m_pLastChild = child;
        child->m_pPrevious = this;
        child->m_pNext = nullptr;
        return;
    }
    // Expanded, the chain is part of the list: the child joins it there.
    child->m_pPrevious = m_pLastChild;
    child->m_pNext = IsExpanded() ? m_pLastChild->m_pNext : nullptr;
    if (child->m_pNext != nullptr)
        child->m_pNext->m_pPrevious = child;
    m_pLastChild->m_pNext = child;
    m_pLastChild = child;
}

void KoDebugTreeItem::Right()
{
    if (m_pFirstChild == nullptr || IsExpanded())
        return;
    m_pLastChild->m_pNext = m_pNext;
    if (m_pNext != nullptr)
        m_pNext->m_pPrevious = m_pLastChild;
    m_pNext = m_pFirstChild;
}

void KoDebugTreeItem::Left()
{
    if (!IsExpanded())
        return;
    m_pLastChild->Left();
    m_pNext = m_pLastChild->m_pNext;
    if (m_pNext != nullptr)
        m_pNext->m_pPrevious = this;
    m_pLastChild->m_pNext = nullptr;
}

void KoDebugTreeItem::Render(int x, int y, unsigned int colour)
{
    const KoDebugPrintColour drawn = KoDebugMenuColour(ColourOr(m_overrideColour, colour));
    const int at = x + m_depth;
    KoDebugPrint(at, y, drawn, "%s", m_pFirstChild == nullptr ? "|-" : IsExpanded() ? "--" : "+-");
    KoDebugPrint(at + 2, y, drawn, "%s", m_pTextBuffer);
}

void KoDebugFuncTreeItem::Select()
{
    if (m_pSelectFunc != nullptr)
        m_pSelectFunc(m_pParam1, m_pParam2);
}

void KoDebugFuncTreeItem::Action(int n)
{
    if (m_pActionFunc != nullptr)
        m_pActionFunc(n, m_pParam1, m_pParam2);
}

// --- colour ---------------------------------------------------------------------

KoRGBMenuItem::KoRGBMenuItem(const char* name, const KoVector3& colour)
    : m_pName(name), m_nameLen(static_cast<int32_t>(std::strlen(name))), m_value(colour), m_hsv(RGBToHSV(colour))
{
}

KoVector3 KoRGBMenuItem::RGBToHSV(const KoVector3& rgb)
{
    const float r = rgb.x * 255.0f, g = rgb.y * 255.0f, b = rgb.z * 255.0f;
    const float max = std::max({r, g, b});
    const float d = max - std::min({r, g, b});
    const float s = max < kTiny ? 0.0f : d / max;
    float h = 0.0f;
    if (s >= kTiny) {
        // Red wins a shared maximum over green, green over blue.
        if (r == max)
            h = 60.0f * (g - b) / d;
        else if (g == max)
            h = 120.0f + 60.0f * (b - r) / d;
        else
            h = 240.0f + 60.0f * (r - g) / d;
        if (h < 0.0f)
            h += 360.0f;
    }
    return KoVector3(h, s, max / 255.0f);
}

KoVector3 KoRGBMenuItem::HSVToRGB(const KoVector3& hsv)
{
    const float v = hsv.z, s = hsv.y;
    if (s <= kTiny)
        return KoVector3(v, v, v);
    const float h = (hsv.x >= 360.0f ? 0.0f : hsv.x) / 60.0f;
    const int32_t i = FloatToS32(h);
    const float f = h - static_cast<float>(i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: return KoVector3(v, t, p);
    case 1: return KoVector3(q, v, p);
    case 2: return KoVector3(p, v, t);
    case 3: return KoVector3(p, q, v);
    case 4: return KoVector3(t, p, v);
    case 5: return KoVector3(v, p, q);
    default: return KoVector3(v, v, v);
    }
}

void KoRGBMenuItem::Step(float direction)
{
    const auto clamp = [](float value, float top) { return std::clamp(value, 0.0f, top); };
    if (m_mode == 0) {
        float* channel[] = {&m_value.x, &m_value.y, &m_value.z};
        *channel[m_selection] = clamp(*channel[m_selection] + direction / 255.0f, 1.0f);
        return;
    }
    float* component[] = {&m_hsv.x, &m_hsv.y, &m_hsv.z};
    const float step = m_selection == 0 ? 1.0f : 1.0f / 255.0f;
    *component[m_selection] = clamp(*component[m_selection] + direction * step, m_selection == 0 ? 359.0f : 1.0f);
    m_value = HSVToRGB(m_hsv);
}

void KoRGBMenuItem::Right()
{
    if (m_selection < 3) {
        Step(1.0f);
        return;
    }
    m_mode = 1;
    m_hsv = RGBToHSV(m_value);
}

void KoRGBMenuItem::Left()
{
    if (m_selection < 3)
        Step(-1.0f);
    else
        m_mode = 0;
}

void KoRGBMenuItem::Render(int x, int y, unsigned int colour)
{
    const KoDebugPrintColour drawn = KoDebugMenuColour(ColourOr(m_overrideColour, colour));
    KoDebugPrint(x, y, drawn, "%s", m_pName);
    const int x0 = x + m_nameLen;
    const KoDebugPrintColour white = KoDebugMenuColour(kOpaqueWhite);
    KoDebugPrint(x0 + 6 * m_selection, y, white, ">");
    KoDebugPrint(x0 + 6 * m_selection + 4, y, white, "<");
    const auto byte = [](float unit) { return static_cast<uint8_t>(FloatToS32(255.0f * unit)); };
    if (m_mode == 0) {
        KoDebugPrint(x0 + 1, y, KoDebugPrintColour{255, 0, 0, 255}, "%3d", FloatToS32(255.0f * m_value.x));
        KoDebugPrint(x0 + 7, y, KoDebugPrintColour{0, 255, 0, 255}, "%3d", FloatToS32(255.0f * m_value.y));
        KoDebugPrint(x0 + 13, y, KoDebugPrintColour{0, 0, 255, 255}, "%3d", FloatToS32(255.0f * m_value.z));
        KoDebugPrint(x0 + 19, y, drawn, "RGB");
        return;
    }
    const KoDebugPrintColour edited{byte(m_value.x), byte(m_value.y), byte(m_value.z), 255};
    KoDebugPrint(x0 + 1, y, edited, "%3d", FloatToS32(m_hsv.x));
    KoDebugPrint(x0 + 7, y, edited, "%3d", FloatToS32(255.0f * m_hsv.y));
    KoDebugPrint(x0 + 13, y, edited, "%3d", FloatToS32(255.0f * m_hsv.z));
    KoDebugPrint(x0 + 19, y, drawn, "HSV");
}
