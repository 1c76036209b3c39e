#pragma once

class Racer;

// The end of an online race as gameplay events: each console announces the
// result of each racer it owns, and the host the final results of all.
namespace NetRacerResults {

void SynchroniseRaceResult(Racer& racer);
// Only on the host, for a racer it owns.
void SynchroniseArbitratedRaceResult(Racer& racer);

} // namespace NetRacerResults
