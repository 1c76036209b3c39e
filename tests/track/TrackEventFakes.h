/*
 * Lets track events run in a test without the game around them: what they ask of the race, the
 * items and the front-end port lands in plain lists that the test compares. EventRaceScope
 * installs the two fakes and RecordPost, so an event's calls arrive in m_calls, m_flags or
 * g_posted. The race fake also answers from lists that a test may rewrite between steps. The
 * posted messages and the race switches are globals, so a scope has to be alive around the events
 * under test.
 */
#pragma once

#include <string>
#include <vector>

#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/RaceSwitches.h"
#include "track/triggers/TriggerManager.h"
#include "track/circuit/TrackEvent.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"

// The race as the track events see it: racers by id with their laps and
// track-event flags, one local player (racer 0), racing, nobody finished.
struct EventRace : TrackGameServices {
    // The length of this list is also the number of active racers, so a test that assigns it
    // should keep it as long as m_flags.
    std::vector<uint32_t> m_laps = std::vector<uint32_t>(4, 1);
    std::vector<uint32_t> m_flags = std::vector<uint32_t>(4, 0);
    uint32_t m_finishers = 0;
    uint32_t m_localPlayers = 1;
    std::vector<std::string> m_calls; // camera rolls and pickup counts
    TriggerManager* m_pTriggers = nullptr;

    TriggerManager* GetTriggerManager() override { return m_pTriggers; }
    bool IsRacing() const override { return true; }
    uint32_t GetNumFinishers() const override { return m_finishers; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(m_laps.size()); }
    uint32_t GetNumLocalPlayers() const override { return m_localPlayers; }
    bool GetFirstLocalRacer(uint32_t& racerId) const override
    {
        racerId = 0;
        return true;
    }
    // An id past the list reads as 0 here and for the flags below, and a write to such an id is
    // dropped.
    uint32_t GetRacerCurrentLap(uint32_t id) const override { return id < m_laps.size() ? m_laps[id] : 0; }
    uint32_t GetRacerTrackEventFlag(uint32_t id) const override { return id < m_flags.size() ? m_flags[id] : 0; }
    void SetRacerTrackEventFlag(uint32_t id, uint32_t flags) override
    {
        if (id < m_flags.size())
            m_flags[id] = flags;
    }
    void ClearRacerPickupsCollected(uint32_t id) override { m_calls.push_back("pickups " + std::to_string(id)); }
    void SetRaceCameraRoll(uint32_t id, float target, float duration) override
    {
        // The id is printed signed so that 0xffffffff reads as -1 in the expected text, and
        // std::to_string gives a float six decimals, so 1.0f becomes 1.000000.
        m_calls.push_back("roll " + std::to_string(static_cast<int32_t>(id)) + " " + std::to_string(target) + " " +
                          std::to_string(duration));
    }
};

// The item manager's calls, in order, as text.
struct EventItems : TrackItemServices {
    std::vector<std::string> m_calls;
    uint32_t m_gadgetGroup = Hash("Weapons");

    void ActivateItemByHash(uint32_t name, bool on) override { Log("activate", name, on); }
    void ActivateAllItemsInLocatorGroup(uint32_t group, bool on) override { Log("activate group", group, on); }
    void TriggerItemByHash(uint32_t name, uint32_t racer) override { Log("trigger", name, racer); }
    void TriggerAllItemsInLocatorGroup(uint32_t group, uint32_t racer) override { Log("trigger group", group, racer); }
    void SetStaticItemsOfSetupToState(uint32_t setup, uint32_t state, bool respawn, bool fade) override
    {
        Log("state", setup, state, respawn, fade);
    }
    void CallScriptFunctionOnAllItemsOfSetupType(uint32_t setup, const char* function,
                                                 const VrnScriptVM::VMValue&) override
    {
        m_calls.push_back(std::string("call all ") + function);
        (void)setup;
    }
    // The one static item a set-up offers: only its address is used.
    Item* m_pPickup = reinterpret_cast<Item*>(&m_gadgetGroup);
    Item* PickRandomStaticItemOfSetup(uint32_t setup) override
    {
        Log("pick", setup);
        return m_pPickup;
    }
    void CallItemScriptFunction(Item* item, const char* function, const VrnScriptVM::VMValue&) override
    {
        m_calls.push_back(std::string(item == m_pPickup ? "call pickup " : "call other ") + function);
    }
    uint32_t PickRandomGadgetGroup() override { return m_gadgetGroup; }
    uint32_t PickRandomGadgetFromGroup(uint32_t group) override { return group + 1; }

    template <typename... Values>
    void Log(const char* what, Values... values)
    {
        // Each value is appended in argument order as an unsigned decimal, with bools as 0 or 1:
        // Log("state", 7, 3, false, true) gives "state 7 3 0 1".
        std::string line = what;
        ((line += " " + std::to_string(static_cast<uint32_t>(values))), ...);
        m_calls.push_back(line);
    }
};

// The messages posted to the front-end scripts, with their three values.
struct PostedMessage {
    uint32_t sender, target, message;
    std::vector<uint32_t> values;
};
// Global because RecordPost is a plain function with no object to write to; inline gives one list
// to every source file that includes this header.
inline std::vector<PostedMessage> g_posted;

inline bool RecordPost(uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    PostedMessage posted{sender, target, message, {}};
    for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(value); ++i)
        posted.values.push_back(VrnScriptVMArrayTypeHandler::Get(value, i)->get<unsigned int>());
    g_posted.push_back(posted);
    return true;
}

// Installs the fakes and the switches of a race with track events in
// lap-plane mode; puts everything back when it goes.
class EventRaceScope {
public:
    EventRaceScope()
    {
        // The fakes are built before this body runs and destroyed after the destructor's body, so
        // the installed pointers refer to live objects for as long as they are set.
        TrackGameServices::Set(&m_race);
        TrackItemServices::Set(&m_items);
        FEMessagePort::Connect(RecordPost);
        g_posted.clear();
        RaceSwitches::g_bTrackEvents_Available = true;
        RaceSwitches::g_bTrackEvents_LapPlaneTriggered = true;
    }
    ~EventRaceScope()
    {
        // These are fixed values, not the ones found on entry, so a further switch that a test
        // flips needs a line here or it leaks into the next test.
        RaceSwitches::g_bTrackEvents_Available = false;
        RaceSwitches::g_bTrackEvents_ObjectTriggered = false;
        RaceSwitches::g_bTrackEvents_GadgetTriggered = false;
        RaceSwitches::g_bTrackEvents_RandomTimerTriggered = false;
        RaceSwitches::g_bTrackEvents_LapPlaneTriggered = true;
        RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = false;
        FEMessagePort::Disconnect();
        g_posted.clear();
        TrackGameServices::Set(nullptr);
        TrackItemServices::Set(nullptr);
    }
    // A copy would clear the installed services when it goes, while the first scope is still in
    // use.
    EventRaceScope(const EventRaceScope&) = delete;
    EventRaceScope& operator=(const EventRaceScope&) = delete;

    EventRace m_race;
    EventItems m_items;
};
