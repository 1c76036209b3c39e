/*
 * Gives the audio library its text, search, math and random-number helpers, mostly by forwarding
 * to the C library. The only state kept between calls is the generator's, which Xo_srand sets and
 * Xo_rand advances.
 */
#include "audio/al0/XoAL0_Misc.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

uint32_t s_randState = 1;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

double Xo_atof(const char* text) { return std::strtod(text, nullptr); }

int32_t Xo_atoi(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, strtol can return more than int32_t holds: "3000000000" becomes
    // 2147483647 here.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int Xo_snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

// `used` must be below `size`, since the terminator is written even when nothing fits. With size 8
// and used 5, "abcd" adds "ab" and the terminator takes slot 7.
char* Xo_CopyBounded(char* destination, size_t size, size_t used, const char* source)
{
    size_t i = used;
    for (; i + 1 < size && *source != '\0'; ++i, ++source)
        destination[i] = *source;
    destination[i] = '\0';
    return destination;
}

int Xo_stricmp(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (AsciiUpper(*a) != AsciiUpper(*b))
            return -1;
    // At least one string has ended here, so equal characters mean both have: "ab" against "abc"
    // compares the terminator with 'c'.
    return *a == *b ? 0 : -1;
}

char* Xo_strupr(char* text)
{
    for (char* c = text; *c != '\0'; ++c)
        *c = AsciiUpper(*c);
    return text;
}

const void* Xo_memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength)
{
    if (needleLength > haystackLength)
        return nullptr;
    const auto* h = static_cast<const uint8_t*>(haystack);
    for (size_t i = 0; i + needleLength <= haystackLength; ++i)
        if (std::memcmp(h + i, needle, needleLength) == 0)
            return h + i;
    return nullptr;
}

float Xo_log10f(float x) { return static_cast<float>(std::log10(static_cast<double>(x))); }
float Xo_sinf(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Xo_cosf(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Xo_acosf(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float Xo_fabsf(float x) { return static_cast<float>(std::fabs(static_cast<double>(x))); }

// The classic linear congruential generator, 15 bits taken from the middle.
int32_t Xo_rand()
{
    // Unsigned arithmetic wraps at 32 bits by definition. From state 1 the new state is
    // 1103527590, which yields 16838.
    s_randState = s_randState * 1103515245u + 12345u;
    return static_cast<int32_t>((s_randState >> 16) & 0x7FFFu);
}

void Xo_srand(uint32_t seed) { s_randState = seed; }

float Xo_ConvertdBToFloat(float level)
{
    // 600, or 6 dB, gives 10 ^ -0.3, about 0.501.
    return static_cast<float>(std::pow(10.0, static_cast<double>(level) / -2000.0));
}

float Xo_sqrt(float x) { return std::sqrt(x); }

float Xo_rsqrt(float x) { return 1.0f / std::sqrt(x); }
