#include <iterator>
#include <new>

#include "resources/RacerPresentationParams.h"
#include "specialmoves/RevengeManager.h"
#include "specialmoves/Revenge_Mii.h"
#include "specialmoves/Revenge_SuperKivo.h"

namespace {

using RevengeMoveFactory = Revenge_Base* (*)();

template <class Move>
Revenge_Base* MakeMove()
{
    return new (std::nothrow) Move();
}

Revenge_Base* MakeSuperKivo()
{
    auto* move = new (std::nothrow) Revenge_SuperKivo();
    if (move != nullptr)
        move->m_bChangeSkins = true;
    return move;
}

// One row per set-up kind, in RevengeType_t's order; null where the kind
// makes no move (kRevenge_None) or its move is not built yet.
constexpr RevengeMoveFactory kRevengeMoveFactories[] = {
    nullptr,       // kRevenge_None
    MakeSuperKivo, // kRevenge_SuperKivo
    nullptr,       // kRevenge_DrovikRockets
    nullptr,       // kRevenge_Grumbolo
    nullptr,       // kRevenge_PetalynBloom
    nullptr,       // kRevenge_JanKenPon
    nullptr,       // kRevenge_BoostSteal
    nullptr,       // kRevenge_Tornado
    nullptr,       // kRevenge_Sprayline
    nullptr,       // kRevenge_FluxWarp
    nullptr,       // kRevenge_Ridgeclaw
    nullptr,       // kRevenge_SqueakMania
    nullptr,       // kRevenge_PembeEgg
    nullptr,       // kRevenge_PeakBounce
    nullptr,       // kRevenge_CumbioParty
    nullptr,       // kRevenge_Orbitop
    nullptr,       // kRevenge_Arenafist
    nullptr,       // kRevenge_ZombieCharge
    nullptr,       // kRevenge_Wingpod
    nullptr,       // kRevenge_Rushcab
    nullptr,       // kRevenge_BikeForklift
    nullptr,       // kRevenge_ForkliftForklift
    nullptr,       // kRevenge_Plunko
    nullptr,       // kRevenge_Gizmar
    nullptr,       // kRevenge_Avatars
    MakeMove<Revenge_Mii>, // kRevenge_Mii
};
static_assert(std::size(kRevengeMoveFactories) == kRevenge_Mii + 1);

} // namespace

Revenge_Base* RevengeManager::CreateMove(uint32_t type)
{
    if (type >= std::size(kRevengeMoveFactories) || kRevengeMoveFactories[type] == nullptr)
        return nullptr;
    return kRevengeMoveFactories[type]();
}
