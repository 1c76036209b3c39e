#pragma once

#include <string>

// A control's label: either the caller's text, which must outlive the
// control, or the control's own copy of it.
class UIText {
public:
    // Null leaves no text. Copying first makes setting a label from its own
    // current text safe.
    void Set(const char* text, bool copy)
    {
        if (copy && text != nullptr) {
            m_copy = text;
            m_pText = m_copy.c_str();
            m_bOwn = true;
            return;
        }
        m_copy.clear();
        m_copy.shrink_to_fit();
        m_pText = text;
        m_bOwn = false;
    }
    const char* Get() const { return m_pText; }
    bool IsOwned() const { return m_bOwn; }

private:
    std::string m_copy;
    const char* m_pText = nullptr;
    bool m_bOwn = false;
};
