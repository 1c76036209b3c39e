/*
 * Turns a racer's set-up kind into a new special move. CreateMove uses the kind as an index into a
 * constant table of factories, and the chosen one allocates the move and returns it through the
 * base class. Allocation does not throw, so null can mean a kind without a move, a kind out of
 * range or no memory. The move comes back unbound; its Create ties it to a racer.
 */
#include <iterator>
#include <new>

#include "resources/setup/RacerPresentationParams.h"
#include "specialmoves/RevengeManager.h"
#include "specialmoves/contact/Revenge_Arenafist.h"
#include "specialmoves/contact/Revenge_Avatars.h"
#include "specialmoves/ranged/Revenge_BoostSteal.h"
#include "specialmoves/contact/Revenge_CumbioParty.h"
#include "specialmoves/ranged/Revenge_DrovikRockets.h"
#include "specialmoves/ranged/Revenge_FluxWarp.h"
#include "specialmoves/contact/Revenge_Forklift.h"
#include "specialmoves/contact/Revenge_Frogs.h"
#include "specialmoves/ranged/Revenge_Gizmar.h"
#include "specialmoves/ranged/Revenge_JanKenPon.h"
#include "specialmoves/contact/Revenge_Mii.h"
#include "specialmoves/contact/Revenge_Orbitop.h"
#include "specialmoves/ranged/Revenge_PeakBounce.h"
#include "specialmoves/contact/Revenge_PembeEgg.h"
#include "specialmoves/contact/Revenge_PetalynBloom.h"
#include "specialmoves/ranged/Revenge_Plunko.h"
#include "specialmoves/contact/Revenge_Ridgeclaw.h"
#include "specialmoves/contact/Revenge_Rushcab.h"
#include "specialmoves/ranged/Revenge_Sprayline.h"
#include "specialmoves/contact/Revenge_SqueakMania.h"
#include "specialmoves/contact/Revenge_SuperKivo.h"
#include "specialmoves/contact/Revenge_Tornado.h"
#include "specialmoves/ranged/Revenge_Wingpod.h"
#include "specialmoves/ranged/Revenge_ZombieCharge.h"

namespace {

using RevengeMoveFactory = Revenge_Base* (*)();

// Instantiated for each move class, so that rows for different classes share one function-pointer
// type.
template <class Move>
Revenge_Base* MakeMove()
{
    return new (std::nothrow) Move();
}

// Has its own factory because the flag must be set on the concrete type, before the move is seen
// as a plain Revenge_Base.
Revenge_Base* MakeSuperKivo()
{
    auto* move = new (std::nothrow) Revenge_SuperKivo();
    if (move != nullptr)
        move->m_bChangeSkins = true;
    return move;
}

// The flag is a template parameter so that both variants still fit RevengeMoveFactory, which takes
// no arguments.
template <bool ChangeVehicle>
Revenge_Base* MakeForklift()
{
    auto* move = new (std::nothrow) Revenge_Forklift();
    if (move != nullptr)
        move->m_bChangeVehicle = ChangeVehicle;
    return move;
}

// One row per set-up kind, in RevengeType_t's order; null where the kind
// makes no move (kRevenge_None).
constexpr RevengeMoveFactory kRevengeMoveFactories[] = {
    nullptr,       // kRevenge_None
    MakeSuperKivo, // kRevenge_SuperKivo
    MakeMove<Revenge_DrovikRockets>, // kRevenge_DrovikRockets
    MakeMove<Revenge_Frogs>, // kRevenge_Grumbolo
    MakeMove<Revenge_PetalynBloom>, // kRevenge_PetalynBloom
    MakeMove<Revenge_JanKenPon>, // kRevenge_JanKenPon
    MakeMove<Revenge_BoostSteal>, // kRevenge_BoostSteal
    MakeMove<Revenge_Tornado>, // kRevenge_Tornado
    MakeMove<Revenge_Sprayline>, // kRevenge_Sprayline
    MakeMove<Revenge_FluxWarp>, // kRevenge_FluxWarp
    MakeMove<Revenge_Ridgeclaw>, // kRevenge_Ridgeclaw
    MakeMove<Revenge_SqueakMania>, // kRevenge_SqueakMania
    MakeMove<Revenge_PembeEgg>, // kRevenge_PembeEgg
    MakeMove<Revenge_PeakBounce>, // kRevenge_PeakBounce
    MakeMove<Revenge_CumbioParty>, // kRevenge_CumbioParty
    MakeMove<Revenge_Orbitop>, // kRevenge_Orbitop
    MakeMove<Revenge_Arenafist>, // kRevenge_Arenafist
    MakeMove<Revenge_ZombieCharge>, // kRevenge_ZombieCharge
    MakeMove<Revenge_Wingpod>, // kRevenge_Wingpod
    MakeMove<Revenge_Rushcab>, // kRevenge_Rushcab
    MakeForklift<true>,  // kRevenge_BikeForklift
    MakeForklift<false>, // kRevenge_ForkliftForklift
    MakeMove<Revenge_Plunko>, // kRevenge_Plunko
    MakeMove<Revenge_Gizmar>, // kRevenge_Gizmar
    MakeMove<Revenge_Avatars>, // kRevenge_Avatars
    MakeMove<Revenge_Mii>, // kRevenge_Mii
};
// Stops the build when a row is missing or added: 26 rows require kRevenge_Mii to be 25. Two
// swapped rows pass unnoticed.
static_assert(std::size(kRevengeMoveFactories) == kRevenge_Mii + 1);

} // namespace

Revenge_Base* RevengeManager::CreateMove(uint32_t type)
{
    // The range test comes first because it keeps the index inside the table: kind 26 fails it,
    // while kind 0 passes and stops at the null row.
    if (type >= std::size(kRevengeMoveFactories) || kRevengeMoveFactories[type] == nullptr)
        return nullptr;
    return kRevengeMoveFactories[type]();
}
