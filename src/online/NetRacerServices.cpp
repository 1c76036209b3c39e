#include "online/NetRacerServices.h"

#include "online/NetGameLogic.h"
#include "racer/Racer.h"
#include "racer/RacerNetServices.h"

namespace {

// Records this many numbers behind the newest are dropped from the ring.
constexpr int32_t kRecordsKept = 30;
// A record is numbered by its sender's time: one goes out every third tick.
constexpr int32_t kTicksPerRecord = 3;

class NetRacerServices : public RacerNetServices {
public:
    bool IsLocal(uint32_t id) const override { return g_NetGameLogic.IsLocal(static_cast<int32_t>(id)); }
    bool IsLocalControl(uint32_t id) const override
    {
        return g_NetGameLogic.IsLocalControl(static_cast<int32_t>(id));
    }
    bool IsRacerInterpolationEnabled() const override { return g_NetGameLogic.m_bRacerInterpolationEnabled; }

    void UpdateNetwork(Racer& racer) override
    {
        // Nothing to follow before the race's game logic starts or the
        // racer's first record arrives.
        if (!g_NetGameLogic.m_bNetInitialised || racer.m_iNewestPacket <= 0)
            return;
        FreeOldSlots(racer);
    }

private:
    static void FreeOldSlots(Racer& racer)
    {
        int32_t oldest = kTicksPerRecord * (racer.m_iNewestPacket - kRecordsKept);
        if (oldest < 0)
            oldest = 0;
        for (PacketBuffer& slot : racer.m_DataPackets)
            if (slot.time <= oldest)
                slot.time = -1;
    }
};

NetRacerServices g_netRacerServices;

} // namespace

void InstallNetRacerServices() { RacerNetServices::Set(&g_netRacerServices); }

void RemoveNetRacerServices() { RacerNetServices::Set(nullptr); }
