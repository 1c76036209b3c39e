/*
 * Formats debug text and queues it as packed records in one static byte buffer. The free functions
 * turn a character cell into a screen fraction and end in VPrint, as Print does; VPrint appends at
 * ms_BufferEnd, storing the scales and background of that moment. Nothing is drawn here: the
 * records wait for Render, which reads them in order and then calls Clear.
 */
#include "engine/debug/KoDebugPrint.h"

#include <cstdio>
#include <cstring>

#include "platform/ConsoleArithmetic.h"

// The index works as three bits, 1 for red, 2 for green and 4 for blue: entry 5 is 4 + 1, blue and
// red, so magenta.
KoDebugPrintColour KoDebugPrintColour::stdColours[8] = {
    {0, 0, 0, 255},   {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
    {0, 0, 255, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255},
};

// Render reads the records in place through a StringStruct pointer, so the buffer must start on a
// multiple of 4 and every stride must keep to one.
alignas(4) uint8_t KoDebugPrint::ms_Buffer[KoDebugPrint::kBufferSize];
uint32_t KoDebugPrint::ms_BufferEnd = 0;
uint32_t KoDebugPrint::ms_CurrentLine = 0;
float KoDebugPrint::ms_widthScale = 1.0f;
float KoDebugPrint::ms_heightScale = 1.0f;
KoDebugPrintColour KoDebugPrint::ms_backgroundColour = {0, 0, 0, 255};

void KoDebugPrint::Clear()
{
    ms_BufferEnd = 0;
    ms_CurrentLine = 0;
}

void KoDebugPrint::VPrint(float x, float y, KoDebugPrintColour colour, const char* format, va_list args)
{
    char text[kMaxLength + 1];
    const int formatted = std::vsnprintf(text, sizeof text, format, args);
    if (formatted <= 0)
        return;
    // vsnprintf returns the length the whole text would have had, so 300 becomes 254 here, which
    // is what the array really holds.
    const uint32_t length = formatted > kMaxLength ? kMaxLength : static_cast<uint32_t>(formatted);
    const uint32_t stride = RecordStride(length);
    // This test keeps ms_BufferEnd at or below kBufferSize, so the subtraction cannot wrap.
    if (stride > kBufferSize - ms_BufferEnd)
        return;

    StringStruct record;
    record.x = x;
    record.y = y;
    record.fg = colour;
    record.bg = ms_backgroundColour;
    // A translucent text makes its background box translucent too.
    record.bg.a = static_cast<uint8_t>(
        FloatToS32(255.0f * (static_cast<float>(ms_backgroundColour.a) / 255.0f) * (static_cast<float>(colour.a) / 255.0f)));
    record.strLen = static_cast<int32_t>(length);
    record.scaleWidth = ms_widthScale;
    record.scaleHeight = ms_heightScale;
    uint8_t* at = ms_Buffer + ms_BufferEnd;
    std::memcpy(at, &record, sizeof record);
    std::memcpy(at + sizeof record, text, length);
    at[sizeof record + length] = 0;
    ms_BufferEnd += stride;
}

void KoDebugPrint::Print(float x, float y, KoDebugPrintColour colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(x, y, colour, format, args);
    va_end(args);
}

namespace {

void PrintAtCell(int column, int row, KoDebugPrintColour colour, const char* format, va_list args)
{
    // The grid shrinks as the text grows: 80 x 59 cells at scale 1.
    const int32_t columns = FloatToS32(80.0f / KoDebugPrint::ms_widthScale);
    const int32_t rows = FloatToS32(59.0f / KoDebugPrint::ms_heightScale);
    // At width scale 2 there are 40 columns, so column 20 becomes 0.5; RenderString makes that
    // pixel 320, just 20 characters of 16 pixels.
    KoDebugPrint::VPrint(static_cast<float>(column) / static_cast<float>(columns),
                         static_cast<float>(row) / static_cast<float>(rows), colour, format, args);
}

} // namespace

void KoDebugPrint(int column, int row, KoDebugPrintColour colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintAtCell(column, row, colour, format, args);
    va_end(args);
}

void KoDebugPrint(int column, int row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintAtCell(column, row, KoDebugPrintColour{255, 255, 255, 255}, format, args);
    va_end(args);
}
