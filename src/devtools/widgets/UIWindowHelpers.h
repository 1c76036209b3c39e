#pragma once

#include "devtools/widgets/UIEditbox.h"
#include "devtools/widgets/UIWindow.h"

// Fill a window row by row: each helper adds a control at (currentX,
// currentY), relative to the window, and moves currentY down by the row's
// height. Controls are visible, enabled and owned by the window's child list
// (delete them before or after the window). Labels with bCopy are copied,
// else borrowed; they are printed as plain text.

// The bounds that mean "none" for number fields.
inline constexpr float kNoFloatLowerBound = 3.40282347e37f;
inline constexpr float kNoFloatUpperBound = -3.40282347e37f;
inline constexpr int32_t kNoIntegerLowerBound = 2147483647;
inline constexpr int32_t kNoIntegerUpperBound = -2147483647;

// The callbacks of a number field, each with its context; all may be null.
struct UIEditboxCallbacks {
    UIWidgetCallback valueChanged = nullptr;
    void* valueChangedContext = nullptr;
    UIEditboxCallback validation = nullptr;
    void* validationContext = nullptr;
    UIEditboxCallback ok = nullptr;
    void* okContext = nullptr;
    UIEditboxCallback cancel = nullptr;
    void* cancelContext = nullptr;
};

void AddStaticTextToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy, int controlId);
void AddCheckboxToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy, bool* pValue,
                         int controlId, UIWidgetCallback toggled, void* context);
// Hides the desktop window `windowControlId` when it is already there, to
// match the unchecked box.
void AddWindowVisibilityCheckboxToWindow(int currentX, int& currentY, UIWindow* window, const char* text, bool bCopy,
                                         int controlId, int windowControlId, UIWidgetCallback toggled, void* context);
void AddButtonToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, const char* text,
                       bool bCopy, int controlId, UIWidgetCallback clicked, void* context);
void AddFloatEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, float* pValue,
                             float fIncrement, float fLowerBound, float fUpperBound, int maxStringLength,
                             uint32_t inactiveColor, uint32_t activeColor, int controlId,
                             const UIEditboxCallbacks& callbacks = {});
void AddIntegerEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, int* pValue,
                               int iIncrement, int iLowerBound, int iUpperBound, int maxStringLength,
                               uint32_t inactiveColor, uint32_t activeColor, int controlId,
                               const UIEditboxCallbacks& callbacks = {});
void AddLabelledFloatEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height,
                                     const char* szLabel, int iLabelWidth, float* pValue, float fIncrement,
                                     float fLowerBound, float fUpperBound, int maxStringLength, uint32_t inactiveColor,
                                     uint32_t activeColor, int controlId, const UIEditboxCallbacks& callbacks = {});
void AddLabelledIntegerEditboxToWindow(int currentX, int& currentY, UIWindow* window, int width, int height,
                                       const char* szLabel, int iLabelWidth, int* pValue, int iIncrement,
                                       int iLowerBound, int iUpperBound, int maxStringLength, uint32_t inactiveColor,
                                       uint32_t activeColor, int controlId, const UIEditboxCallbacks& callbacks = {});
// A minimum (red) and a maximum (green) field on one row after the label.
void AddLabelledFloatEditboxToWindowMinMax(int currentX, int& currentY, UIWindow* window, int width, int height,
                                           const char* szLabel, int iLabelWidth, float* pValueMin, float* pValueMax,
                                           float fIncrement, float fLowerBound, float fUpperBound,
                                           int maxStringLength, int controlIdMin, int controlIdMax,
                                           const UIEditboxCallbacks& callbacks = {});
// Red, green and blue fields on one row, 5 pixels apart.
void AddFloatColorEditboxesToWindow(int currentX, int& currentY, UIWindow* window, int width, int height, float* red,
                                    float* pValueG, float* pValueB, float fIncrement, float fLowerBound,
                                    float fUpperBound, int maxStringLength, int controlIdR, int controlIdG,
                                    int controlIdB, const UIEditboxCallbacks& callbacks = {});
void AddSeparatorToWindow(int currentX, int& currentY, UIWindow* window, int width);

// Rebind the window's first child with `controlId`; nothing when there is no
// such child or it is not of the expected kind.
void SetCheckboxValuePointer(UIWindow* window, int controlId, bool* value);
void SetFloatEditboxValuePointer(UIWindow* window, int controlId, float* value);
void SetIntegerEditboxValuePointer(UIWindow* window, int controlId, int* value);
