#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "track/nav/NavData.h"

namespace Viff::NavData {

namespace {

constexpr uint32_t kTargetSpeedTTY = 0x10;
constexpr size_t kNameLength = 63; // longest waypoint name read, as "%63s"

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// "<name> <number>" at the start of [p, end): the name is the first run of
// non-space characters (at most 63), the number what strtof reads after the
// blanks that follow. False when the line does not scan.
bool ScanLine(const char* p, const char* end, char (&name)[kNameLength + 1], float* number)
{
    size_t length = 0;
    while (p < end && !IsSpace(*p) && length < kNameLength)
        name[length++] = *p++;
    name[length] = '\0';
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    char digits[64];
    size_t count = 0;
    while (p < end && !IsSpace(*p) && count < sizeof digits - 1)
        digits[count++] = *p++;
    digits[count] = '\0';
    char* stop = nullptr;
    *number = std::strtof(digits, &stop);
    return length > 0 && stop != digits;
}

NavWaypoint* FindByName(const Navigation& nav, const char* name)
{
    for (uint32_t i = 0; i < nav.m_uiWaypoints; ++i)
        if (strcasecmp(nav.m_aWaypoints.get()[i].m_szName, name) == 0)
            return &nav.m_aWaypoints.get()[i];
    return nullptr;
}

} // namespace

// One line per waypoint: its name (any letter case) and its target speed in
// percent, 0 to 100. Lines that do not scan are skipped; unknown names and
// speeds out of range are reported and skipped.
void Navigation::ApplyTargetSpeeds(const char* text, size_t length, const char* path)
{
    for (uint32_t i = 0; i < m_uiWaypoints; ++i)
        m_aWaypoints.get()[i].m_fTargetSpeed = 1.0f;
    if (length == 0)
        return;
    const char* p = text;
    const char* end = text + length;
    while (p < end && IsSpace(*p))
        ++p;
    if (p == end) {
        DebugTTYPrint(kTargetSpeedTTY, "WARNING - Empty file %s\n", path);
        return;
    }
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && !IsLineEnd(*lineEnd))
            ++lineEnd;
        char name[kNameLength + 1];
        float number = 0.0f;
        if (ScanLine(p, lineEnd, name, &number)) {
            NavWaypoint* wp = FindByName(*this, name);
            if (wp == nullptr)
                DebugTTYPrint(kTargetSpeedTTY,
                              "WARNING - Way-point %s not found in level when loading in track speed data\n", name);
            else if (number >= 0.0f && number <= 100.0f)
                wp->m_fTargetSpeed = number / 100.0f;
            else
                DebugTTYPrint(kTargetSpeedTTY, "WARNING - Way-point %s target speed of %f is out of the range 0...1\n",
                              name, static_cast<double>(number));
        }
        p = lineEnd;
        while (p < end && IsSpace(*p))
            ++p;
    }
}

} // namespace Viff::NavData
