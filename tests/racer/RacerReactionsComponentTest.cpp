/*
 * Tests how reaction requests are looked up, ordered, filtered and timed out. The fixture parses a
 * small sheet into a table and loads it into the component's static dictionary, then takes the
 * component of a new racer. A request names its reason by hash; the dictionary entry supplies the
 * kind, priority and life time that place it on the component's stack, and Update counts it down
 * from there. The dictionary must be loaded before a request can succeed, and tests that run
 * several cases reset the component between them because its stack and finish result persist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvTable.h"
#include "RacerFixture.h"
#include "foundation/random/MTRandom.h"
#include "racer/presentation/RacerReactionsComponent.h"

namespace {

using Reactions = RacerReactionsComponent;

// Reasons of every kind and priority the tests need; "Hush" lasts no time,
// "Land" waits for the "land" node, "Maybe" leaves its chance and priority
// to the defaults and "Shout" names a backup kind that does not exist.
constexpr const char* kSheet =
    "name,  Reason:string, Type:string, BackupType:string, Priority:string, LifeTime:float, LinkedTo:string, "
    "BackupRadius:float, Probability:float\n"
    "Boost,  Boost,  Positive,       ,         Standard,  1.0, none, 0.0, 1.0\n"
    "Cheer,  Cheer,  Positive,       ,         Standard,  1.0, none, 0.0, 1.0\n"
    "Bump,   Bump,   Negative,       ,         Standard,  2.0, none, 0.0, 1.0\n"
    "Land,   Land,   Showboat,       ,         Standard,  1.5, land, 0.0, 1.0\n"
    "Spin,   Spin,   Negative,       Positive, High,      2.0, none, 3.0, 1.0\n"
    "Win,    Win,    Win,            ,         MegaHigh,  6.0, none, 0.0, 1.0\n"
    "Lose,   Lose,   Lose,           ,         MegaHigh,  6.0, none, 0.0, 1.0\n"
    "Shout,  Shout,  Taunt,          Bogus,    Low,       0.5, none, 0.0, 1.0\n"
    "Hush,   Hush,   Positive,       ,         Low,       0.0, none, 0.0, 1.0\n"
    "Maybe,  Maybe,  Positive\n"
    "FiredForwards,  FiredForwards,  FiredForwards,  , Standard, 1.0, none, 0.0, 1.0\n"
    "FiredBackwards, FiredBackwards, FiredBackwards, , Standard, 1.0, none, 0.0, 1.0\n"
    "FiredWeapon,    FiredWeapon,    Positive,       , SuperHigh, 1.0, none, 0.0, 1.0\n";

// Holds the parsed table, the dictionary loaded from it and one racer, whose component the tests
// drive.
class RacerReactionsComponentTest : public RacerTest {
protected:
    RacerReactionsComponentTest() : table({{std::string("Reactions"), std::string(kSheet)}})
    {
        Reactions::SetupReactionsDictionary(table.Data());
        // Borrowed: the racer owns the component and the base fixture keeps the racer, so nothing
        // is deleted here.
        reactions = Make().m_pReactionsComponent;
    }
    // The dictionary is released first, the table then goes with the members, and the racer goes
    // last with the base fixture.
    ~RacerReactionsComponentTest() override { Reactions::ReleaseReactionsDictionary(); }

    void Request(const char* reason, float delay = 0.0f) { reactions->RequestReaction(Hash(reason), nullptr, delay); }
    // The stack's reasons, top first.
    std::vector<std::string> Stack() const
    {
        // Reads only the first m_uNumStackEntries entries; the slots beyond that count are not
        // part of the stack.
        std::vector<std::string> reasons;
        for (uint32_t i = 0; i < reactions->m_uNumStackEntries; ++i)
            reasons.emplace_back(reactions->m_aReactionStack[i].m_pReaction->m_sReason);
        return reasons;
    }
    // One step is one Update. The checks below fit about 0.02 of life time a step: a life of 1.0
    // is still there after 48 steps and gone after 51.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            reactions->Update();
    }

    CsvTable table;
    Reactions* reactions = nullptr;
};

TEST_F(RacerReactionsComponentTest, TheDictionaryIsKeptInHashOrderWithItsColumnsRead)
{
    ASSERT_NE(reactions, nullptr);
    // One entry for each row of the sheet below its header.
    ASSERT_EQ(Reactions::GetDictionarySize(), 13u);
    for (const char* reason : {"Boost", "Spin", "Shout", "Maybe", "FiredWeapon"})
        ASSERT_NE(Reactions::FindReaction(Hash(reason)), nullptr) << reason;
    EXPECT_EQ(Reactions::FindReaction(Hash("Unknown")), nullptr);

    const Reactions::RacerReaction& spin = *Reactions::FindReaction(Hash("Spin"));
    EXPECT_EQ(spin.m_eType, Reactions::kNegativeReaction);
    EXPECT_EQ(spin.m_eBackupType, Reactions::kPositiveReaction);
    EXPECT_EQ(spin.m_uPriority, 2u);
    // The radius of 3.0 from the sheet is stored squared.
    EXPECT_EQ(spin.m_fBackupRadiusSquared, 9.0f);
    // "none" is hashed like a real node name, so an unlinked reaction does not have a link hash of
    // 0.
    EXPECT_EQ(spin.m_uLinkedToHash, Hash("none"));
    const Reactions::RacerReaction& shout = *Reactions::FindReaction(Hash("Shout"));
    EXPECT_EQ(shout.m_eType, Reactions::kTauntReaction);
    EXPECT_EQ(shout.m_eBackupType, Reactions::kNoReaction) << "an unknown kind";
    EXPECT_EQ(Reactions::FindReaction(Hash("Land"))->m_uLinkedToHash, Hash("land"));
    const Reactions::RacerReaction& maybe = *Reactions::FindReaction(Hash("Maybe"));
    // The row for "Maybe" ends after its type, so the values checked here are the defaults: a
    // chance of one half, priority 0 and no link.
    EXPECT_EQ(maybe.m_fProbability, 0.5f);
    EXPECT_EQ(maybe.m_uPriority, 0u);
    EXPECT_STREQ(maybe.m_sLinkedTo, "none");

    // Without the worksheet there is no dictionary and a request is ignored.
    CsvTable other({{std::string("Settings"), std::string("name, Blaze:string\nHashName, blaze\n")}});
    // Loading a table without the sheet empties the dictionary and does not keep the old one. The
    // references taken above point into the old entries and must not be read after this.
    Reactions::SetupReactionsDictionary(other.Data());
    EXPECT_EQ(Reactions::GetDictionarySize(), 0u);
    Request("Boost");
    EXPECT_EQ(reactions->m_uNumStackEntries, 0u);
}

// Requests stack highest priority first; a new one goes ahead of older ones
// of its priority, and one of the same priority and kind is overwritten in
// place.
TEST_F(RacerReactionsComponentTest, RequestsStackByPriorityAndOverwriteTheirKind)
{
    // In the fourth case Spin (High) goes above Bump (Standard). Boost is also Standard but of
    // another kind, so it lands ahead of Bump and under Spin without replacing either. Cheer does
    // replace Boost, as both are Positive and Standard. An unknown reason leaves the stack as it
    // was.
    const struct {
        std::vector<const char*> requests;
        std::vector<std::string> stack;
    } cases[] = {
        {{"Boost", "Boost"}, {"Boost"}},
        {{"Boost", "Cheer"}, {"Cheer"}},
        {{"Boost", "Bump"}, {"Bump", "Boost"}},
        {{"Bump", "Spin", "Boost"}, {"Spin", "Boost", "Bump"}},
        {{"Shout", "Boost", "Win"}, {"Win", "Boost", "Shout"}},
        {{"Unknown", "Boost"}, {"Boost"}},
    };
    for (const auto& c : cases) {
        reactions->Reset();
        for (const char* r : c.requests)
            Request(r);
        EXPECT_EQ(Stack(), c.stack) << c.requests.size() << " requests, first " << c.requests[0];
    }
}

TEST_F(RacerReactionsComponentTest, AFullStackDropsTheLowestRequest)
{
    // These eight differ in priority or kind, so none overwrites another and the stack really
    // fills. From the top it reads Lose, Win, FiredWeapon, Spin, FiredForwards, Land, Bump, Boost.
    for (const char* r : {"Win", "Lose", "FiredWeapon", "Spin", "Boost", "Bump", "Land", "FiredForwards"})
        Request(r);
    ASSERT_EQ(reactions->m_uNumStackEntries, 8u);
    // Being Low, Shout would sort below Boost, where no ninth slot exists.
    Request("Shout");
    EXPECT_EQ(reactions->m_uNumStackEntries, 8u);
    EXPECT_EQ(Stack().back(), "Boost") << "a lower request is dropped";
    // Standard and of a new kind, it goes in at index 4, just under Spin. Everything from
    // FiredForwards down moves one place, which pushes Boost out.
    Request("FiredBackwards");
    EXPECT_EQ(reactions->m_uNumStackEntries, 8u);
    EXPECT_EQ(Stack()[4], "FiredBackwards") << "ahead of its priority";
    EXPECT_EQ(Stack().back(), "Bump") << "the last entry fell off";
}

// After the finish the result decides: from the top three the good kinds
// always pass and the bad never; from fourth down the other way round. The
// finish's own reaction is requested.
TEST_F(RacerReactionsComponentTest, AfterTheFinishTheResultDecidesWhichRequestsPass)
{
    // Positions count from 0, so 2 is third place and 3 is fourth. A null `own` leaves the stack
    // unchecked for that case; it does not claim that the stack is empty.
    const struct {
        uint32_t position;
        const char* own;
        bool goodPass;
    } cases[] = {{0, "Win", true}, {2, nullptr, true}, {3, "Lose", false}, {99, "Lose", false}};
    for (const auto& c : cases) {
        reactions->Reset();
        reactions->SetEndOfRaceReactions(c.position);
        EXPECT_EQ(reactions->m_uFinishPosition, c.position);
        EXPECT_NE(reactions->m_uFlags & Reactions::kEndOfRace, 0u);
        if (c.own != nullptr) {
            EXPECT_EQ(Stack(), std::vector<std::string>{c.own}) << c.position;
        }
        // "Maybe" has a chance of one half, so if chance still decided, eight equal results in a
        // row would come up only once in 256 runs.
        for (int i = 0; i < 8; ++i) {
            // Only the count is cleared. Reset is not called here, so that the finish result stays
            // in force.
            reactions->m_uNumStackEntries = 0;
            Request("Maybe"); // a coin toss before the finish
            EXPECT_EQ(reactions->m_uNumStackEntries, c.goodPass ? 1u : 0u) << c.position;
            reactions->m_uNumStackEntries = 0;
            // Bump has a probability of 1.0, so when it is turned away the cause is the result and
            // not chance.
            Request("Bump");
            EXPECT_EQ(reactions->m_uNumStackEntries, c.goodPass ? 0u : 1u) << c.position;
        }
    }
}

// An entry lives its life time and goes; a delayed one waits out its delay,
// lives one life time more and goes, however short the life; a linked one
// whose node never plays is never ready.
TEST_F(RacerReactionsComponentTest, EntriesExpireAndDelaysEndOnce)
{
    Request("Boost");
    // Checked a little before and a little after the full life, so the exact step of expiry does
    // not matter.
    Steps(48);
    EXPECT_EQ(Stack(), std::vector<std::string>{"Boost"});
    Steps(3);
    EXPECT_TRUE(Stack().empty());

    Request("Boost", 0.5f);
    EXPECT_EQ(reactions->m_aReactionStack[0].m_uFlags, Reactions::kEntryDelayed);
    // A delay of 0.5 is about 25 steps: it is still running after 24 and over after 26.
    Steps(24);
    EXPECT_EQ(reactions->m_aReactionStack[0].m_uFlags, Reactions::kEntryDelayed);
    Steps(2);
    ASSERT_EQ(Stack(), std::vector<std::string>{"Boost"});
    EXPECT_EQ(reactions->m_aReactionStack[0].m_uFlags, Reactions::kEntryReady) << "ready, no longer delayed";
    // The life time starts when the delay ends. Had it run during the delay, only about 0.5 would
    // be left.
    EXPECT_NEAR(reactions->m_aReactionStack[0].m_fTimeLeft, 1.0f, 0.05f);
    Steps(52);
    EXPECT_TRUE(Stack().empty());

    Request("Hush", 0.1f);
    Steps(5);
    EXPECT_TRUE(Stack().empty()) << "no life time: it goes as its delay ends";

    // With neither a delay nor its node playing, the entry has no flags at all: it is not delayed,
    // yet not ready either.
    Request("Land");
    EXPECT_EQ(reactions->m_aReactionStack[0].m_uFlags, 0u);
    // Waiting for the node does not stop the clock: a life of 1.5 is about 75 steps, so the entry
    // is there after 72 and gone after 77.
    Steps(72);
    ASSERT_EQ(Stack(), std::vector<std::string>{"Land"});
    EXPECT_EQ(reactions->m_aReactionStack[0].m_uFlags, 0u);
    Steps(5);
    EXPECT_TRUE(Stack().empty());
}

TEST_F(RacerReactionsComponentTest, FiredWeaponsAskForTheirReaction)
{
    // The first three weapons take their reason from the direction of fire, Shield asks for the
    // general FiredWeapon, and Mine asks for nothing.
    const struct {
        uint32_t weapon;
        bool backwards;
        const char* reason;
    } cases[] = {
        {Hash("Rocket_Manual"), false, "FiredForwards"},
        {Hash("Bullit_Standard"), true, "FiredBackwards"},
        {0x391C2483, false, "FiredForwards"},
        {Hash("Shield"), false, "FiredWeapon"},
        {Hash("Mine"), false, nullptr},
    };
    for (const auto& c : cases) {
        reactions->Reset();
        reactions->FiredWeapon(c.weapon, c.backwards);
        // The whole stack is compared, so a second reaction beside the expected one would fail
        // too; a null reason means that the stack must be empty.
        EXPECT_EQ(Stack(), c.reason != nullptr ? std::vector<std::string>{c.reason} : std::vector<std::string>{})
            << std::hex << c.weapon;
    }
}

} // namespace
