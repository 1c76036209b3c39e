/*
 * Refuses a null work area; otherwise calls back, if asked, before returning.
 */
#include "platform/controllers/HID.h"

int32_t HIDOpenAsync(void* memory, HIDClientCallback callback, void* argument)
{
    if (memory == nullptr)
        return -1;
    if (callback != nullptr)
        callback(0, argument);
    return 0;
}
