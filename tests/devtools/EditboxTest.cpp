// Text fields and number fields: typing, the caret, acceptance, the live
// value and the arrow steps.
#include "ToolkitFixture.h"

#include <string>

#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIWindowHelpers.h"

namespace {

// These are USB HID keyboard usage numbers, the form in which key messages carry a key; they are
// neither ASCII nor Windows virtual key codes.
constexpr int32_t kEnter = 0x28;
constexpr int32_t kEscape = 0x29;
constexpr int32_t kBackspace = 0x2A;
constexpr int32_t kInsert = 0x49;
constexpr int32_t kHome = 0x4A;
constexpr int32_t kDelete = 0x4C;
constexpr int32_t kLeft = 0x50;
constexpr int32_t kDown = 0x51;
constexpr int32_t kUp = 0x52;

// Keys and characters go to whichever widget has the focus, so a test must give a field the focus
// before it types.
class EditboxTest : public ToolkitWindowTest {
protected:
    // What the keyboard code sends the focus widget.
    static void Key(int32_t usage) { g_pUI->GetFocusWidget()->MessageHandler(UIMSG_KEY_DOWN, usage, 0, nullptr); }
    // The cast to an unsigned byte keeps characters above 127 from arriving as negative numbers.
    static void Type(const char* text)
    {
        for (; *text != '\0'; ++text)
            g_pUI->GetFocusWidget()->MessageHandler(UIMSG_CHAR, static_cast<uint8_t>(*text), 0, nullptr);
    }
    // A press and release inside the field: it takes the focus.
    static void ClickOn(UIWidget& widget)
    {
        UIRect rect;
        widget.GetGlobalRect(rect);
        // Moves there with the button up, presses and releases, 2 pixels inside the corner so that
        // the point lies within the field.
        Step(rect.x + 2, rect.y + 2, false);
        Step(rect.x + 2, rect.y + 2, true);
        Step(rect.x + 2, rect.y + 2, false);
    }
    UIFloatEditbox* AddFloat(float* value, float increment, float lower = 0.0f, float upper = 1.0f,
                             const UIEditboxCallbacks& callbacks = {})
    {
        // Each child already in the window moves the next field down by 25 pixels, 5 more than its
        // height: the first is at 20, the third at 70. The same count serves as its id.
        int y = 20 + 25 * static_cast<int>(m_window.m_children.size());
        AddFloatEditboxToWindow(10, y, &m_window, 100, 20, value, increment, lower, upper, 127, 0xC0C0C0FF,
                                0xFFFFFFFF, static_cast<int>(m_window.m_children.size()), callbacks);
        return static_cast<UIFloatEditbox*>(m_window.m_children.back());
    }
};

TEST_F(EditboxTest, TypingEditsAtTheCaretInBothModesAndStopsAtTheLimit)
{
    UIEditbox box({10, 20, 100, 20}, 3);
    m_window.AddChild(&box);
    ClickOn(box);
    ASSERT_EQ(g_pUI->GetFocusWidget(), &box);
    Key(kBackspace); // at 0: nothing
    Type("abc");
    Key(kDelete); // at the end: nothing
    EXPECT_STREQ(box.GetText(), "abc");
    Key(kLeft);
    Key(kBackspace);
    EXPECT_STREQ(box.GetText(), "ac");
    Type("X");
    EXPECT_STREQ(box.GetText(), "aXc");
    Key(kInsert); // overwrite: replaces inside, appends at the end
    // The caret stands before the c: Y replaces it, then Z and W find the end of the text and are
    // appended.
    Type("YZW");
    EXPECT_STREQ(box.GetText(), "aXYZW");
    Key(kHome);
    Key(kDelete);
    EXPECT_STREQ(box.GetText(), "XYZW");
    EXPECT_EQ(box.m_cursorPos, 0);

    // The limit of 6 leaves room for two more characters beside XYZW, so 1 and 2 go in at the
    // caret and 3 is refused.
    box.m_maxLength = 6;
    box.m_bInsertMode = true;
    Type("123");
    EXPECT_STREQ(box.GetText(), "12XYZW");
    box.m_maxLength = 1000; // never past the buffer
    // The buffer holds 127 characters and wins over the larger m_maxLength; the rest of the 300
    // are dropped.
    Type(std::string(300, 'q').c_str());
    EXPECT_EQ(box.m_stringLength, 127);
    EXPECT_EQ(std::string(box.GetText()).size(), 127u);
}

TEST_F(EditboxTest, SetTextKeepsTheFirst127CharactersAndTheCaret)
{
    UIEditbox box({10, 20, 100, 20}, 3);
    box.SetText("hello");
    // Setting a text does not move the caret to its end.
    EXPECT_EQ(box.m_cursorPos, 0);
    const std::string longText(200, 'z');
    box.SetText(longText.c_str());
    EXPECT_EQ(std::string(box.GetText()), longText.substr(0, 127));
    EXPECT_EQ(box.m_stringLength, 127);
}

TEST_F(EditboxTest, AcceptedTextIsClampedAndShownAtTheIncrementsPrecision)
{
    struct Case {
        float increment;
        const char* shown;
    };
    // The increment sets the decimals shown: 0.01 gives three and 0.001 gives six. In both cases
    // 2.5 is first clamped to the upper bound of 1.
    for (const Case c : {Case{0.01f, "1.000"}, Case{0.001f, "1.000000"}}) {
        float value = 0.5f;
        UIFloatEditbox* field = AddFloat(&value, c.increment);
        ClickOn(*field);
        ASSERT_EQ(g_pUI->GetFocusWidget(), field);
        // More presses than the field has characters; those left over at position 0 do nothing.
        for (int i = 0; i < 10; ++i)
            Key(kBackspace);
        Type("2.5");
        Key(kEnter);
        EXPECT_EQ(value, 1.0f);
        EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
        // Once the focus is gone, drawing the field writes the live value back into its text.
        RenderQuads();
        EXPECT_STREQ(field->GetText(), c.shown);
    }
}

TEST_F(EditboxTest, TextThatIsNoNumberKeepsTheFocusOnEnterAndIsCancelledByAPressElsewhere)
{
    float value = 0.25f;
    int cancels = 0;
    UIEditboxCallbacks callbacks;
    // Adds 1 for the expected reason and 100 for another, so a total of 1 proves a single call
    // with the right reason.
    callbacks.cancel = [](int reason, void* context, UIEditbox*) {
        *static_cast<int*>(context) += reason == kEditboxCancel ? 1 : 100;
        return false;
    };
    callbacks.cancelContext = &cancels;
    UIFloatEditbox* field = AddFloat(&value, 0.01f, 0.0f, 1.0f, callbacks);
    ClickOn(*field);
    // Puts the letters ahead of the digits; behind them, the text would still begin with a number.
    Key(kHome);
    Type("abc");
    Key(kEnter);
    EXPECT_EQ(g_pUI->GetFocusWidget(), field);
    EXPECT_EQ(value, 0.25f);
    Step(350, 250, true); // in the window, outside the field
    Step(350, 250, false);
    EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_STREQ(field->GetText(), "0.250");
    EXPECT_EQ(value, 0.25f);
}

TEST_F(EditboxTest, ArrowsStepByTheModifiedIncrementAndStopAtTheBounds)
{
    struct Case {
        bool control, shift, alt;
        float start;
        int32_t key;
        float expected;
    };
    // Control multiplies the step by 10, Shift by 100 and both by 1000; with Alt the step is
    // divided instead. From 0.01, Control gives 0.1, Control with Shift 10, Shift with Alt 0.0001
    // and Control with Alt 0.001.
    const Case cases[] = {
        {false, false, false, 1.0f, kUp, 1.01f},
        {true, false, false, 1.0f, kUp, 1.1f},
        {true, true, false, 1.0f, kUp, 11.0f},
        {false, true, true, 1.0f, kUp, 1.0001f},
        {true, false, true, 1.0f, kDown, 0.999f},
        {false, false, false, 99.995f, kUp, 100.0f},  // capped
        {false, true, false, -99.5f, kDown, -100.0f}, // raised to the bound
    };
    int changes = 0;
    UIEditboxCallbacks callbacks;
    callbacks.valueChanged = [](void* context, UIWidget*) { ++*static_cast<int*>(context); };
    callbacks.valueChangedContext = &changes;
    float value = 0.0f;
    UIFloatEditbox* field = AddFloat(&value, 0.01f, -100.0f, 100.0f, callbacks);
    g_pUI->SetFocusWidget(field);
    for (const Case& c : cases) {
        value = c.start;
        g_pUI->SetModifiers(c.control, c.shift, c.alt);
        Key(c.key);
        EXPECT_NEAR(value, c.expected, 1e-4f) << c.control << c.shift << c.alt;
    }
    // Each key press reports one change, including the two that end on a bound.
    EXPECT_EQ(changes, static_cast<int>(std::size(cases)));
}

TEST_F(EditboxTest, AnIntegerFieldsOKSkipsTheValueChangedCallbackAndAFloatFieldsCallsIt)
{
    int changed = 0;
    int oks = 0;
    UIEditboxCallbacks callbacks;
    callbacks.valueChanged = [](void* context, UIWidget*) { ++*static_cast<int*>(context); };
    callbacks.valueChangedContext = &changed;
    callbacks.ok = [](int, void* context, UIEditbox*) {
        ++*static_cast<int*>(context);
        return true;
    };
    callbacks.okContext = &oks;
    int whole = 3;
    int y = 50;
    AddIntegerEditboxToWindow(10, y, &m_window, 60, 20, &whole, 2, 0, 10, 8, 0xC0C0C0FF, 0xFFFFFFFF, 9, callbacks);
    auto* integer = static_cast<UIIntegerEditbox*>(m_window.FindChild(9));
    g_pUI->SetFocusWidget(integer);
    Key(kUp);
    EXPECT_EQ(whole, 5);
    EXPECT_EQ(changed, 1); // the arrows do call it
    // The caret is behind the 5 left by the arrow, so the field reads 50 and Enter clamps it to
    // 10.
    Type("0");
    Key(kEnter);
    EXPECT_EQ(whole, 10) << "50 clamped";
    EXPECT_STREQ(integer->GetText(), "10");
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(changed, 1);

    float value = 0.5f;
    UIFloatEditbox* field = AddFloat(&value, 0.01f, 0.0f, 1.0f, callbacks);
    g_pUI->SetFocusWidget(field);
    Key(kEnter);
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(changed, 2);
    // Enter gave up the focus, so the field needs it again before Escape can reach it.
    g_pUI->SetFocusWidget(field);
    Key(kEscape);
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
}

TEST_F(EditboxTest, AnUnboundFieldNeverTakesTheFocus)
{
    UIFloatEditbox* field = AddFloat(nullptr, 0.01f);
    ClickOn(*field);
    EXPECT_EQ(g_pUI->GetFocusWidget(), nullptr);
    // The click must not leave the mouse captured either: nobody holds it afterwards.
    EXPECT_TRUE(g_pUI->HasCapturedMouse(nullptr));
    EXPECT_STREQ(field->GetText(), "0.000000");
}

TEST_F(EditboxTest, AFocusedFieldShowsTheTypedTextUntilTheFocusLeaves)
{
    float value = 0.5f;
    UIFloatEditbox* field = AddFloat(&value, 0.01f);
    ClickOn(*field);
    // Changes the variable behind the field's back. While the field has the focus, drawing must
    // not overwrite what the user is typing.
    value = 0.75f;
    RenderQuads();
    EXPECT_STREQ(field->GetText(), "0.500000");
    g_pUI->SetFocusWidget(nullptr);
    RenderQuads();
    // Without the focus the text follows the variable again, now with the three decimals of a 0.01
    // increment.
    EXPECT_STREQ(field->GetText(), "0.750");
}

} // namespace
