#include "vehicle/RacerBody.h"

uint32_t RacerBody::m_uDebugStatsPos = 0;
uint32_t RacerBody::m_uDebugNumStats = 0;
