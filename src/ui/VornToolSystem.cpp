#include "ui/VornToolSystem.h"

VornToolSystem g_vornToolSystem;
