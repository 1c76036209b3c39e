#pragma once

// A name that is set once: the first assignment keeps a copy of the text,
// later ones are ignored while a copy is held. Trail names are given by both
// the set-up script and the racer tuning table; the first one wins. The copy
// is freed with the owner.
class KoWriteOnceString {
public:
    KoWriteOnceString() = default;
    ~KoWriteOnceString() { delete[] m_pString; }
    KoWriteOnceString(const KoWriteOnceString&) = delete;
    KoWriteOnceString& operator=(const KoWriteOnceString&) = delete;

    // Null text leaves the string empty, so a later assignment still counts.
    void Set(const char* text);
    const char* Get() const { return m_pString; }

    char* m_pString = nullptr; // null while empty
};
