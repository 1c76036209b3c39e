#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A track description (TRACK_FORMAT.md): one directive per line, a keyword,
// positional arguments and key=value pairs; '#' at the start of a word
// starts a comment. The
// description is shared by every chunk writer of the track file: each reads
// the directives and keys it knows, and a directive or key that no writer
// read is an error, so a typo never passes silently.
class TrackDirective {
public:
    TrackDirective(int line, std::string keyword) : m_line(line), m_keyword(std::move(keyword)) {}

    int Line() const { return m_line; }
    const std::string& Keyword() const { return m_keyword; }
    size_t ArgCount() const { return m_args.size(); }

    // Positional argument i. False, with "line N: ..." in `error`, when it is
    // missing or not of the kind asked for.
    bool ArgFloat(size_t i, float* out, std::string* error) const;
    bool ArgText(size_t i, std::string* out, std::string* error) const;
    bool ArgUInt(size_t i, uint32_t* out, std::string* error) const;

    // The value of key=value; an absent key leaves *out as it is. Numbers
    // may be decimal or 0x hexadecimal (UInt); Floats reads a comma list of
    // exactly `count` numbers.
    bool Float(const char* key, float* out, std::string* error) const;
    bool Int(const char* key, int32_t* out, std::string* error) const;
    bool UInt(const char* key, uint32_t* out, std::string* error) const;
    bool Text(const char* key, std::string* out, std::string* error) const;
    bool Floats(const char* key, float* out, size_t count, std::string* error) const;

    // The keys given, in source order (reading none of them).
    std::vector<std::string> KeyNames() const;

    // "line N: <message>" into `error`; returns false.
    bool Fail(const std::string& message, std::string* error) const;

private:
    friend class TrackSource;
    struct Key {
        std::string name;
        std::string value;
        mutable bool used = false;
    };
    const Key* FindKey(const char* key) const;

    int m_line;
    std::string m_keyword;
    std::vector<std::string> m_args;
    std::vector<Key> m_keys;
    mutable bool m_used = false;
    mutable size_t m_argsRead = 0; // positional arguments some reader asked for
};

class TrackSource {
public:
    // False, with "line N: ..." in `error`, on a line that does not parse.
    bool Parse(const std::string& text, std::string* error);

    // The directives of the keyword in source order; each is marked read.
    std::vector<const TrackDirective*> Take(const char* keyword) const;
    // The single directive of the keyword, or null; false when it appears
    // more than once.
    bool TakeOne(const char* keyword, const TrackDirective** out, std::string* error) const;

    // False, naming the first directive or key that no reader took.
    bool CheckAllRead(std::string* error) const;

private:
    std::vector<TrackDirective> m_directives;
};
