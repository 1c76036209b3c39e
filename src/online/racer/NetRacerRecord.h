#pragma once

#include <cstdint>

class NetInPacket;
class NetOutPacket;
class Racer;

// A racer's state record between consoles: a header saying which parts
// follow, then the position (always), the orientation (every fourth record)
// and the controls (every third), each through the racer's codec for it.
// One record goes out every third tick, numbered by its sender's network
// time / 3, and a receiver files it in the racer's ring of 30 records and
// pushes its samples into the racer's interpolators.
namespace NetRacerRecord {

inline constexpr int32_t kTicksPerRecord = 3;
inline constexpr uint32_t kHeaderBits = 8;

// Appends `racer`'s record at `networkTime` (the sender's ticks); its bits.
uint32_t CompressPacket(Racer& racer, int32_t networkTime, NetOutPacket& packet);

// The widened time of a record stamped with the low 16 bits `stamp`: the
// time nearest the receiver's own network time `now`, so a race past 65,536
// ticks keeps its remote racers.
int32_t WidenTime(uint16_t stamp, int32_t now);

// Reads `racer`'s record, stamped `time`, from the packet's cursor. A record
// whose ring slot already holds that or a later time is ignored; it is
// skipped all the same, by the size its header gives, so the next record is
// read from its own start. The bits the record took (0 for an empty
// packet; what was left for one cut short).
uint32_t ReadPacket(Racer& racer, int32_t time, NetInPacket& packet);

// Back to no records, no samples and released controls.
void Reset(Racer& racer);

} // namespace NetRacerRecord
