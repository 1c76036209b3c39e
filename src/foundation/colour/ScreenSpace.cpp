/*
 * Converts a world position to pixels through the view and then the projection matrix, and a pixel
 * position to a debug-text cell. Both work only from their arguments.
 */
#include "foundation/colour/ScreenSpace.h"

#include "platform/ConsoleArithmetic.h"
#include "foundation/maths/KoVector4.h"

namespace {

constexpr float kPrintColumns = 80.0f;
constexpr float kPrintRows = 59.0f;
// Debug text is laid out on cells 1 / 0.92 times the screen's cell size.
constexpr float kPrintCellFactor = 0.92f;

int PrintCell(float position, uint32_t screenSize, float cellCount, float scale)
{
    // A width of 1280 at scale 1 gives 80 cells of 16 pixels, so position 160 is 160 / 16 * 0.92 =
    // 9.2, column 9.
    const int32_t cells = FloatToS32(cellCount / scale);
    const uint32_t cellSize = cells > 0 ? screenSize / static_cast<uint32_t>(cells) : 0;
    // Catches both no cells and more cells than pixels, before the division below.
    if (cellSize == 0)
        return 0;
    return FloatToS32(position / static_cast<float>(cellSize) * kPrintCellFactor);
}

} // namespace

bool GetScreenSpacePosition(const KoVector3& world, float* x, float* y, float* distance, const ScreenCamera& camera)
{
    const KoVector4 clip = KoVector4(world, 1.0f).MatrixMultiply(camera.view).MatrixMultiply(camera.projection);
    const float halfWidth = 0.5f * camera.width;
    const float halfHeight = 0.5f * camera.height;
    *x = halfWidth * (clip.x / clip.w) + halfWidth;
    *y = -halfHeight * (clip.y / clip.w) + halfHeight;

    const bool inFront = clip.w > 0.0f;
    // On a width of 1280, x may run from -640 to 1920. Points behind the camera skip this test, so
    // their distance is still written.
    if (inFront && (*x < -halfWidth || *x > 3.0f * halfWidth || *y < -halfHeight || *y > 3.0f * halfHeight))
        return false;
    if (distance != nullptr)
        *distance = (camera.position - world).GetLength().v;
    return inFront;
}

void ScreenXYToPrintXY(float x, float y, int* column, int* row, uint32_t screenWidth, uint32_t screenHeight,
                       float widthScale, float heightScale)
{
    *column = PrintCell(x, screenWidth, kPrintColumns, widthScale);
    *row = PrintCell(y, screenHeight, kPrintRows, heightScale);
}
