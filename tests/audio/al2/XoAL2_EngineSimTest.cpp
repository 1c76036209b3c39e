/*
 * Checks the engine simulator, which turns throttle and elapsed time into a speed from 0 to 1,
 * picks a gear by that speed and derives the rpm from the gear's line. The later tests read
 * configurations from XML into a ConfigManager, where they are found by the hash of their
 * upper-cased name. A simulator given no configuration, or one without gears, works with the
 * built-in default.
 */
#include "audio/al2/vehicle/XoAL2_EngineSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../al1/AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_LoaderSlim.h"

namespace {

TEST(XoAL2_EngineSim, AtRestTheEngineIdles)
{
    XoAL2_EngineSim sim(nullptr);
    EXPECT_EQ(sim.m_config, XoAL2_EngineSim::getDefaultConfig());
    EXPECT_FLOAT_EQ(sim.m_rpmMin, 0.0f);
    EXPECT_NEAR(sim.m_rpmMax, 1.0458, 1e-4) << "the top of the last gear";
    sim.update(16, 0.0f, 0.0f, 0.0f);
    // The default range starts at 1000 rpm and spans 9000, so the rpm lies between 1000 and 10000.
    EXPECT_EQ(sim.m_rpm, 1000.0f);
    EXPECT_EQ(sim.m_speed, 0.0f);
}

TEST(XoAL2_EngineSim, GearsByNormalisedSpeed)
{
    const XoAL2_EngineSim sim(nullptr);
    const struct {
        float speed;
        // A gear includes its lower bound: 0.2499 is still gear 0 and 0.25 is gear 1. Speeds
        // outside 0 to 1 take the first or the last gear, and a speed that isn't a number takes
        // the first.
        int32_t gear;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.2499f, 0}, {0.25f, 1}, {0.5f, 2}, {0.78125f, 4}, {1.0f, 4}, {2.0f, 4},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sim.computeGear(c.speed), c.gear) << c.speed;

    // At 0.25 the engine value is 1.0 - 0.4 = 0.6 of the range.
    XoAL2_EngineSim at(nullptr);
    at.m_speed = 0.25f;
    // An update of 0 ms leaves the speed at 0.25 and only works out the rpm: 0.6 / 1.0458 of 9000
    // is about 5164, so roughly 6164.
    at.update(0, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(at.m_rpm, 1000.0f + 0.6f / at.m_rpmMax * 9000.0f, 0.01f);
}

TEST(XoAL2_EngineSim, AConfigurationWithoutGearsIsTheDefault)
{
    XoAL2_EngineSim::Config empty = *XoAL2_EngineSim::getDefaultConfig();
    empty.gearCount = 0;
    // A top rpm unlike the default's, so that any use of this configuration would show as a
    // different rpm.
    empty.rpmMax = 50000.0f;
    XoAL2_EngineSim plain(nullptr);
    XoAL2_EngineSim none(&empty);
    for (int i = 0; i < 100; ++i) {
        plain.update(16, 0.3f, 1.0f, 0.0f);
        none.update(16, 0.3f, 1.0f, 0.0f);
        ASSERT_EQ(plain.m_rpm, none.m_rpm) << i;
    }
}

TEST(XoAL2_EngineSim, FullThrottleClimbsThroughTheGearsAndTheSpeedStaysInRange)
{
    XoAL2_EngineSim sim(nullptr);
    int drops = 0;
    float last = sim.m_rpm;
    // At game speed 3 the drag lets the speed reach the top.
    for (int i = 0; i < 2000; ++i) {
        sim.update(16, 3.0f, 1.0f, 0.0f);
        // The rpm climbs within a gear and falls at a change up; a fall of more than 100 in one
        // update counts as a change.
        drops += sim.m_rpm < last - 100.0f ? 1 : 0;
        last = sim.m_rpm;
    }
    EXPECT_EQ(drops, 4) << "one drop at each of the four changes";
    EXPECT_GT(sim.m_speed, 0.9f);
    EXPECT_EQ(sim.m_throttle, 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint32_t dt;
        // These run one after the other on the same simulator, so each starts from the state the
        // one before left. A NaN in speed or rpm would fail the bounds as well, since it compares
        // false with everything.
        float gameSpeed, throttle;
    } extremes[] = {{1000000, 0.0f, 1.0f}, {1000000, 0.0f, -1.0f}, {0, 0.0f, 1.0f}, {50, 100.0f, 50.0f},
                    {50, 0.0f, nan},       {50, nan, 1.0f},         {100000, 1.0f, 1e30f}};
    for (const auto& e : extremes) {
        sim.update(e.dt, e.gameSpeed, e.throttle, 0.0f);
        EXPECT_GE(sim.m_speed, 0.0f) << e.dt << " " << e.throttle;
        EXPECT_LE(sim.m_speed, 1.0f) << e.dt << " " << e.throttle;
        EXPECT_GE(sim.m_rpm, 1000.0f);
        EXPECT_LE(sim.m_rpm, 10000.0f);
    }
}

class XoAL2_EngineSimReaderTest : public AudioManagerFixture {
protected:
    XoAL2_EngineSimReaderTest() { InitHeaps(); }

    // Wraps the body in the document's root element. The engines pointer may be null, in which
    // case engine configurations are read over without being kept.
    void Read(const std::string& body, ConfigManager* engines)
    {
        const std::string xml = "<?xml version=\"1.0\"?><xo_level2>" + body + "</xo_level2>";
        XoAL2_LoaderSlim reader(&m_manager, nullptr, engines);
        ASSERT_EQ(reader.ParseData(xml.data(), static_cast<uint32_t>(xml.size())), 0u);
    }

    ConfigManager m_engines;
};

TEST_F(XoAL2_EngineSimReaderTest, TheReaderMakesNamedConfigurations)
{
    // A name of 70 letters, long enough to show up a reader that cuts names before hashing them.
    const std::string name(70, 'k');
    std::string gears;
    for (int i = 0; i < 9; ++i)
        gears += "<gear min=\"" + std::to_string(i) + "\" max=\"" + std::to_string(i + 1) +
                 "\" offset=\"-0.1\" slope=\"" + std::to_string(10 + i) + "\"/>";
    m_hooks.Take();
    Read("<enginesim name=\"" + name + "\"><rpm min=\"800\" max=\"7000\"/>" + gears +
             "<game accel_rate=\"3\" speed_scale=\"0.25\"/></enginesim>",
         &m_engines);
    EXPECT_EQ(m_hooks.Take(), "LoaderSlim: Gear limit reached while loading enginesim!");
    ASSERT_EQ(m_engines.GetCount(), 1);
    const std::string upper(70, 'K');
    const XoAL2_EngineSim::Config* config = m_engines.Find(XoAL0_Hash_String(upper.c_str()));
    ASSERT_NE(config, nullptr) << "found by the hash of the whole upper-cased name";
    EXPECT_EQ(config->gearCount, 8);
    // Slopes run from 10, so the eighth gear has 10 + 7 = 17; the ninth would have brought 18.
    EXPECT_EQ(config->gears[7].slope, 17.0f) << "the ninth gear changed nothing";
    EXPECT_EQ(config->gears[0].speedMax, 1.0f);
    EXPECT_EQ(config->rpmMin, 800.0f);
    EXPECT_EQ(config->rpmMax, 7000.0f);
    EXPECT_EQ(config->gameAccelRate, 3.0f);
    EXPECT_EQ(config->gameSpeedScale, 0.25f);

    // A configuration without gears stands for the default in a simulator.
    Read("<enginesim name=\"idle\"><rpm min=\"500\"/></enginesim>", &m_engines);
    const XoAL2_EngineSim::Config* idle = m_engines.Find(XoAL0_Hash_String("IDLE"));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(XoAL2_EngineSim(idle).m_config, XoAL2_EngineSim::getDefaultConfig());

    ConfigManager unused;
    // Without a manager to take it the element still parses, and the count below stays at 2.
    Read("<enginesim name=\"lost\"/>", nullptr);
    EXPECT_EQ(m_engines.GetCount(), 2);
    m_engines.Clear();
    EXPECT_EQ(m_engines.GetCount(), 0);
    EXPECT_EQ(m_engines.Find(XoAL0_Hash_String("IDLE")), nullptr);
}

} // namespace
