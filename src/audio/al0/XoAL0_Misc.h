#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Thin wrappers of the C library for the audio library, plus its own decibel
// conversion, square roots and random numbers. They keep the C library's
// behaviour except where noted: the string writers that take no size only
// write into arrays, whose size bounds them (the text is cut there).

double Xo_atof(const char* text);
// As atoi, without its undefined overflow: out-of-range values saturate.
int32_t Xo_atoi(const char* text);

int Xo_snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
__attribute__((format(printf, 2, 3))) int Xo_sprintf(char (&buffer)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, N, format, args);
    va_end(args);
    return written;
}

// Copies as much of `source` as fits after `used` characters, terminated.
char* Xo_CopyBounded(char* destination, size_t size, size_t used, const char* source);

template <size_t N>
char* Xo_strcpy(char (&destination)[N], const char* source)
{
    return Xo_CopyBounded(destination, N, 0, source);
}

template <size_t N>
char* Xo_strcat(char (&destination)[N], const char* source)
{
    return Xo_CopyBounded(destination, N, strnlen(destination, N - 1), source);
}

inline int Xo_strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
inline size_t Xo_strlen(const char* text) { return std::strlen(text); }
inline char* Xo_strncpy(char* destination, const char* source, size_t count)
{
    return std::strncpy(destination, source, count);
}
inline const char* Xo_strstr(const char* haystack, const char* needle) { return std::strstr(haystack, needle); }
inline const void* Xo_memchr(const void* block, int value, size_t count) { return std::memchr(block, value, count); }
inline void* Xo_memcpy(void* destination, const void* source, size_t count)
{
    return std::memcpy(destination, source, count);
}
inline int Xo_memcmp(const void* a, const void* b, size_t count) { return std::memcmp(a, b, count); }
inline void* Xo_memset(void* block, int value, size_t count) { return std::memset(block, value, count); }

// 0 when both strings have the same length and match without regard to the
// case of ASCII letters; -1 otherwise (no ordering).
int Xo_stricmp(const char* a, const char* b);

// Upper-cases ASCII letters in place; returns `text`.
char* Xo_strupr(char* text);

// The first occurrence of the needle's bytes in the haystack's, or null.
const void* Xo_memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength);

float Xo_log10f(float x);
float Xo_sinf(float x);
float Xo_cosf(float x);
float Xo_acosf(float x);
float Xo_fabsf(float x);

// The library's own generator: 0 .. 32767, the same sequence on every host
// for the same seed (1 at start).
int32_t Xo_rand();
void Xo_srand(uint32_t seed);

// An attenuation in hundredths of a decibel as a linear gain:
// 10 ^ (level / -2000); 0 -> 1.0, 2000 -> 0.1, 10000 -> 0.00001.
float Xo_ConvertdBToFloat(float level);

// Exact square root and reciprocal square root.
float Xo_sqrt(float x);
float Xo_rsqrt(float x);

inline float Xo_min(float a, float b) { return a < b ? a : b; }
inline float Xo_max(float a, float b) { return a > b ? a : b; }
inline float Xo_clamp(float value, float low, float high) { return Xo_min(Xo_max(value, low), high); }
