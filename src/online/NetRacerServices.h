#pragma once

// Online play's answers to the racers (RacerNetServices): who owns and
// drives each racer, whether remote racers follow their interpolators, and
// each racer's network step. The application installs them at start-up.
void InstallNetRacerServices();
void RemoveNetRacerServices();
