/*
 * Wires the fixture's recorders into the race's global services, then drives the race state
 * machine by hand. Ready may be called repeatedly within a test, each call building a fresh race;
 * Tick then advances it, and Posted searches the messages sent since.
 */
#include "ResultScreens.h"

#include "race/GhostData.h"

// Static because the handler connected in SetUp is a lambda without captures, which cannot reach
// the fixture.
std::vector<uint32_t> ResultScreens::s_posts;

void ResultScreens::Progress::SaveGhostData(const GhostData& ghost, uint32_t)
{
    ghostsSaved.push_back(ghost.GetBestLapTime());
}

void ResultScreens::SetUp()
{
    RaceManagerHarbour::SetUp();
    RegisterRaceStates();
    FEMessagePort::Connect([](uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&) {
        s_posts.push_back(message);
        return true;
    });
    RaceHandler::SetRaceMission(&mission);
    RaceProgressServices::Set(&progress);
    RaceNetServices::Set(&net);
    RaceItemServices::Set(&items);
}

void ResultScreens::TearDown()
{
    // The services hold pointers to this fixture's members, so they are cleared before it is
    // destroyed.
    RaceItemServices::Set(nullptr);
    RaceNetServices::Set(nullptr);
    RaceProgressServices::Set(nullptr);
    RaceHandler::SetRaceMission(nullptr);
    FEMessagePort::Disconnect();
    SetupManager::ms_pfnEnterRaceLoading = nullptr;
    for (uint32_t id = STATE_Idle; id < STATE_MAX; ++id)
        StateBase::SetCreator(static_cast<StateID>(id), nullptr);
    RaceManagerHarbour::TearDown();
}

void ResultScreens::Ready(uint32_t gameType, uint32_t humans)
{
    manager->CleanupRace(false);
    Describe(gameType, humans);
    Place();
    // Needs the racers already placed, since it takes their count.
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
    // Drops posts made during set-up, so Posted sees only later ones.
    s_posts.clear();
}

void ResultScreens::Tick()
{
    MessageManager::Update();
    RaceHandler::Update();
}

bool ResultScreens::Posted(const char* message) const
{
    for (uint32_t post : s_posts)
        if (post == Hash(message))
            return true;
    return false;
}
