/*
 * Turns script text into a flat list of tokens in one left-to-right pass. VrnScriptTokenize sets a
 * Lexer over the caller's string, and Run alternates between Skip, which moves past blanks and
 * comments, and a branch that reads one token according to its first character. They all share the
 * cursor m_i, while m_line and m_lineStart turn that cursor into a position. The pass ends with a
 * kEnd token, or at the first text it cannot read, in which case the tokens found so far stay in
 * the output.
 */
#include "VrnScriptLexer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Punctuation, longest first.
constexpr const char* kPunctuation[] = {"..", "==", "!=", "<=", ">=", "<<", ">>", "&&", "||", "(", ")", "[", "]",
                                        "{",  "}",  ",",  ";",  ":",  "=",  "+",  "-",  "*",  "/",  "%", "<",
                                        ">",  "!",  "~",  "&",  "^",  "|"};

class Lexer {
public:
    explicit Lexer(const std::string& s) : m_s(s) {}

    bool Run(std::vector<Token>* out, Token* bad, std::string* error)
    {
        for (;;) {
            Skip();
            Token t;
            // The position is taken after Skip and before reading, so it names the token's first
            // character. A bad string is therefore reported at its opening, not at the faulty
            // escape inside it.
            t.line = m_line;
            t.column = Column();
            if (m_i >= m_s.size()) {
                // The token still has its default kind, kEnd, and an empty text.
                out->push_back(t);
                return true;
            }
            const char c = m_s[m_i];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                t.kind = Token::kIdent;
                while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_'))
                    t.text += m_s[m_i++];
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                Number(&t);
            } else if (c == '"' || (c == '#' && Peek(1) == '"')) {
                t.kind = c == '#' ? Token::kHash : Token::kString;
                // Steps over the opening quote, and the '#' of a hash, because String expects the
                // cursor on the first content character.
                m_i += c == '#' ? 2 : 1;
                if (!String(&t.text, error)) {
                    *bad = t;
                    return false;
                }
            } else {
                // The first match wins, so a two-character mark must stand before its own first
                // character: with "<" ahead of "<=", the text "<=" would become two tokens.
                for (const char* p : kPunctuation)
                    if (m_s.compare(m_i, std::strlen(p), p) == 0) {
                        t.kind = Token::kPunct;
                        t.text = p;
                        m_i += t.text.size();
                        break;
                    }
                // The kind is still kEnd when nothing in the table matched.
                if (t.kind != Token::kPunct) {
                    *bad = t;
                    *error = std::string("unexpected character '") + c + "'";
                    return false;
                }
            }
            out->push_back(t);
        }
    }

private:
    // Gives a zero character beyond the end, so lookahead needs no bounds test of its own.
    char Peek(size_t ahead) const { return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : '\0'; }
    // Counts bytes from 1, so a tab adds one column.
    int Column() const { return static_cast<int>(m_i - m_lineStart) + 1; }

    void Skip()
    {
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (c == '\n') {
                ++m_line;
                m_lineStart = ++m_i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_i;
            } else if (c == '/' && Peek(1) == '/') {
                while (m_i < m_s.size() && m_s[m_i] != '\n')
                    ++m_i;
            } else if (c == '/' && Peek(1) == '*') {
                m_i += 2;
                while (m_i < m_s.size() && !(m_s[m_i] == '*' && Peek(1) == '/')) {
                    if (m_s[m_i] == '\n') {
                        ++m_line;
                        m_lineStart = m_i + 1;
                    }
                    ++m_i;
                }
                // Steps over the closing pair, but keeps the cursor at the end of the text when
                // the loop ran out of characters.
                m_i = m_i < m_s.size() ? m_i + 2 : m_i;
            } else {
                return;
            }
        }
    }

    // 12, 0x1F, 7u, 1.5, 2e3: a '.' followed by a second '.' is a range.
    void Number(Token* t)
    {
        const size_t start = m_i;
        bool isFloat = false;
        if (m_s[m_i] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            m_i += 2;
            while (m_i < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
                ++m_i;
        } else {
            while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])))
                ++m_i;
            // In "1..5" the second '.' stops the number at "1", an integer, and Run then reads
            // ".." and "5". In "1.5" the test passes and the token is a float.
            if (Peek(0) == '.' && Peek(1) != '.') {
                isFloat = true;
                ++m_i;
                while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])))
                    ++m_i;
            }
            if (Peek(0) == 'e' || Peek(0) == 'E') {
                isFloat = true;
                ++m_i;
                if (Peek(0) == '+' || Peek(0) == '-')
                    ++m_i;
                while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])))
                    ++m_i;
            }
        }
        t->text = m_s.substr(start, m_i - start);
        t->kind = isFloat ? Token::kFloat : Token::kInt;
        // The suffix is consumed but kept out of the text, which was cut before it: "7u" gives the
        // text "7" with kind kUInt. Hexadecimal numbers take it too.
        if (!isFloat && (Peek(0) == 'u' || Peek(0) == 'U')) {
            t->kind = Token::kUInt;
            ++m_i;
        }
    }

    bool String(std::string* out, std::string* error)
    {
        // Works with the cursor on the character being read. A raw line break ends the loop like a
        // quote does, and the test below then refuses the string.
        for (; m_i < m_s.size() && m_s[m_i] != '"' && m_s[m_i] != '\n'; ++m_i) {
            if (m_s[m_i] != '\\') {
                *out += m_s[m_i];
                continue;
            }
            switch (Peek(1)) {
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case 'x':
                if (!std::isxdigit(static_cast<unsigned char>(Peek(2))) ||
                    !std::isxdigit(static_cast<unsigned char>(Peek(3)))) {
                    *error = "bad \\x escape";
                    return false;
                }
                *out += static_cast<char>(std::strtoul(m_s.substr(m_i + 2, 2).c_str(), nullptr, 16));
                // Passes the backslash and the 'x'. The two increments that follow pass both
                // digits, so "\x41" moves the cursor by four.
                m_i += 2;
                break;
            default: *error = "unknown escape"; return false;
            }
            ++m_i;
        }
        if (m_i >= m_s.size() || m_s[m_i] != '"') {
            *error = "unterminated string";
            return false;
        }
        ++m_i;
        // Catches a zero byte that stands raw in the source as well as one written as \x00.
        if (out->find('\0') != std::string::npos) {
            *error = "a string cannot hold a zero character";
            return false;
        }
        return true;
    }

    // Held by reference, so the source must outlive the Lexer.
    const std::string& m_s;
    size_t m_i = 0;
    size_t m_lineStart = 0;
    int m_line = 1;
};

} // namespace

bool VrnScriptTokenize(const std::string& source, std::vector<Token>* out, Token* bad, std::string* error)
{
    return Lexer(source).Run(out, bad, error);
}
