/*
 * Exercises the object factory with a forest that holds an animated mine and a still rocket. The
 * fixture loads that forest and makes two factories; the tests create objects through them and
 * read the factory's linked lists and delayed-destruction lists directly. Destruction is observed
 * by counting live objects, drawing by a collector that records positions, and animation by a
 * mixer that records calls. The delayed lists and their index are static and so shared by all
 * factories, which is why SetUp empties and resets them.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "ObjectFixtures.h"
#include "DrawnScope.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/VornHash.h"
#include "objects/BKTObjectFactory.h"

namespace {

// An object whose destruction the tests count.
class CountedObject : public BKTDynamicObject {
public:
    explicit CountedObject(const char* name) : BKTDynamicObject(name) { ++s_alive; }
    ~CountedObject() override { --s_alive; }
    static inline int s_alive = 0;
};

// Records the world position of every primitive offered while it is current,
// and keeps it from being drawn.
class PositionRecorder : public IPrimCollector {
public:
    PositionRecorder() : IPrimCollector(4) {}
    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const world) override
    {
        // Primitives are recorded in the order rendering offers them, so the order of x is the
        // drawing order. The x coordinate is enough because the drawing test places its two
        // objects at different x.
        x.push_back(world->m_vTran.x);
        return false;
    }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return false; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }
    std::vector<float> x;
};

std::vector<BKTDynamicObject*> List(const BKTObjectFactory& f)
{
    std::vector<BKTDynamicObject*> out;
    for (BKTDynamicObject* o = f.m_pObjectList; o != nullptr; o = o->m_pNext)
        out.push_back(o);
    return out;
}

std::vector<uint32_t> StaticNames(const BKTObjectFactory& f)
{
    std::vector<uint32_t> out;
    for (KoRenderInstance* i = f.m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        out.push_back(i->m_uNameHash);
    return out;
}

// The mine (animated) and the rocket (still) in one forest, with groups:
// "items" holds both, "rockets" the rocket, "spare" the rocket again.
model::Forest ItemForest()
{
    model::Forest f = ContentModel("mine");
    model::Forest rocket = ContentModel("rocket");
    // The counts are taken before anything of the rocket is appended, because they are the offsets
    // for its indices: if the mine brought 2 textures, the rocket's texture 0 becomes 2. Each kind
    // of reference has to be shifted by the count of the list it points into, or the rocket would
    // use the mine's data.
    const auto materials = static_cast<int>(f.materials.size());
    const auto textures = static_cast<int>(f.textures.size());
    const auto resources = static_cast<int>(f.resources.size());
    for (const model::TextureResource& r : rocket.resources)
        f.resources.push_back(r);
    for (model::Texture& t : rocket.textures) {
        // A negative index refers to no resource and has to stay negative: with an offset of 2, -1
        // would become 1, a resource of the mine.
        if (t.resource >= 0)
            t.resource += resources;
        f.textures.push_back(t);
    }
    for (model::Material& m : rocket.materials) {
        for (int& t : m.textures)
            t += textures;
        f.materials.push_back(m);
    }
    for (model::Tree& t : rocket.trees) {
        for (model::Mesh& m : t.meshes)
            for (model::Primitive& p : m.primitives)
                p.material += materials;
        for (model::Emitter& e : t.emitters) {
            if (e.material >= 0)
                e.material += materials;
            if (e.texture >= 0)
                e.texture += textures;
        }
        f.trees.push_back(t);
    }
    f.groups = {{"items", {"mine", "rocket"}}, {"rockets", {"rocket"}}, {"spare", {"rocket"}}};
    return f;
}

class ObjectFactoryTest : public ObjectTest {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    void SetUp() override
    {
        ObjectTest::SetUp();
        CountedObject::s_alive = 0;
        m_items = std::make_unique<LoadedForest>(model::BuildForest(ItemForest()));
        ASSERT_NE(m_items->forest, nullptr);
        // Whatever an earlier test left queued goes now.
        for (uint32_t i = 0; i < BKTObjectFactory::kDelayedLists; ++i)
            BKTObjectFactory::RemoveDelayedDestroyObjects();
        // Each call above empties one list and steps the index, so kDelayedLists calls reach every
        // list whatever the start. Index 0 then lets the tests name the list they expect to use.
        BKTObjectFactory::s_uDelayedDynamicIndex = 0;
    }
    void TearDown() override
    {
        // The objects go before the forest their instances read.
        m_factory.reset();
        m_other.reset();
        m_items.reset();
        ObjectTest::TearDown();
    }

    std::unique_ptr<LoadedForest> m_items;
    // Both factories exist from the fixture's construction, before SetUp loads the forest.
    // TearDown releases them explicitly, as the members' own destructors would run only after
    // ObjectTest::TearDown.
    std::unique_ptr<BKTObjectFactory> m_factory = std::make_unique<BKTObjectFactory>();
    std::unique_ptr<BKTObjectFactory> m_other = std::make_unique<BKTObjectFactory>();
};

TEST_F(ObjectFactoryTest, DelayedDestructionTakesEffectAtTheNextCall)
{
    // Whichever list is current, the next call empties it and moves on; 3
    // wraps to 0.
    for (uint32_t start = 0; start < 5; ++start) {
        const uint32_t list = BKTObjectFactory::s_uDelayedDynamicIndex;
        auto* a = new CountedObject("a");
        auto* b = new CountedObject("b");
        m_factory->AddDynamicObject(a);
        m_factory->AddDynamicObject(b);
        m_factory->DelayedDestroyObject(a);
        EXPECT_EQ(List(*m_factory), std::vector<BKTDynamicObject*>{b}) << "unlinked at once";
        EXPECT_EQ(CountedObject::s_alive, 2) << "but not destroyed yet";
        BKTObjectFactory::RemoveDelayedDestroyObjects();
        EXPECT_EQ(CountedObject::s_alive, 1);
        EXPECT_EQ(BKTObjectFactory::s_uDelayedDynamicIndex, (list + 1) % 4);
        EXPECT_EQ(BKTObjectFactory::s_auDelayedDynamicCount[list], 0u);
        m_factory->Clear();
        EXPECT_EQ(CountedObject::s_alive, 0);
    }
}

TEST_F(ObjectFactoryTest, AnotherFactorysObjectTakesAnEntryAndIsNotDestroyed)
{
    auto* stranger = new CountedObject("stranger");
    m_other->AddDynamicObject(stranger);
    m_factory->DelayedDestroyObject(stranger);
    EXPECT_EQ(BKTObjectFactory::s_auDelayedDynamicCount[0], 1u);
    // The entry is counted but holds null, since the object was not found in m_factory. Emptying
    // the list therefore has to cope with null entries, and the object stays in m_other, whose
    // list it never left.
    EXPECT_EQ(BKTObjectFactory::s_apDelayedDynamicObject[0][0], nullptr);
    BKTObjectFactory::RemoveDelayedDestroyObjects();
    EXPECT_EQ(CountedObject::s_alive, 1);
    EXPECT_EQ(List(*m_other), std::vector<BKTDynamicObject*>{stranger});
}

TEST_F(ObjectFactoryTest, AFullDelayedListGrowsAndLosesNothing)
{
    // One more than a list holds at its own size, so the last request arrives when the list is
    // already full.
    const uint32_t n = BKTObjectFactory::kDelayedListSize + 1;
    for (uint32_t i = 0; i < n; ++i) {
        auto* o = new CountedObject("o");
        m_factory->AddDynamicObject(o);
        m_factory->DelayedDestroyObject(o);
    }
    EXPECT_EQ(BKTObjectFactory::s_auDelayedDynamicCount[0], n);
    EXPECT_EQ(CountedObject::s_alive, static_cast<int>(n)) << "nothing destroyed early";
    BKTObjectFactory::RemoveDelayedDestroyObjects();
    EXPECT_EQ(CountedObject::s_alive, 0);
    // The list is usable again at its own size.
    for (uint32_t i = 0; i < BKTObjectFactory::kDelayedLists - 1; ++i)
        BKTObjectFactory::RemoveDelayedDestroyObjects();
    // The first emptying call moved on from list 0 to list 1; three more, with four lists, bring
    // the index back to 0. This object therefore has to land in the first slot of the list that
    // had grown.
    auto* o = new CountedObject("again");
    m_factory->AddDynamicObject(o);
    m_factory->DelayedDestroyObject(o);
    EXPECT_EQ(BKTObjectFactory::s_apDelayedDynamicObject[0][0], o);
    BKTObjectFactory::RemoveDelayedDestroyObjects();
    EXPECT_EQ(CountedObject::s_alive, 0);
}

TEST_F(ObjectFactoryTest, RemovingKeepsTheRestInOrder)
{
    auto* a = new CountedObject("a");
    auto* b = new CountedObject("b");
    auto* c = new CountedObject("c");
    for (BKTDynamicObject* o : {a, b, c})
        m_factory->AddDynamicObject(o);
    ASSERT_EQ(List(*m_factory), (std::vector<BKTDynamicObject*>{c, b, a})) << "newest first";

    CountedObject stranger("stranger");
    EXPECT_EQ(m_factory->RemoveObject(&stranger), nullptr);
    EXPECT_EQ(m_factory->RemoveObject(nullptr), nullptr);
    EXPECT_EQ(List(*m_factory), (std::vector<BKTDynamicObject*>{c, b, a}));

    // RemoveObject only unlinks and hands the object back, so b and c belong to the test once
    // removed and are deleted below; a stays listed and goes with the factory.
    EXPECT_EQ(m_factory->RemoveObject(b), b) << "middle";
    EXPECT_EQ(List(*m_factory), (std::vector<BKTDynamicObject*>{c, a}));
    EXPECT_EQ(m_factory->RemoveObject(c), c) << "head";
    EXPECT_EQ(List(*m_factory), std::vector<BKTDynamicObject*>{a});
    delete b;
    delete c;

    const KoMatrix44 at = Translation(0, 0, 0);
    KoRenderInstance* first = m_factory->CreateStaticObject(m_items->forest, Hash("rocket"), 1, at, false);
    KoRenderInstance* second = m_factory->CreateStaticObject(m_items->forest, Hash("rocket"), 2, at, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    m_factory->DestroyInstance(nullptr);
    EXPECT_EQ(m_factory->RemoveInstance(second), second);
    EXPECT_EQ(StaticNames(*m_factory), std::vector<uint32_t>{1});
    // RemoveInstance left the instance alive, so it can be linked again. DestroyInstance then has
    // to unlink the first one by itself, leaving only hash 2.
    m_factory->AddStaticObject(second);
    m_factory->DestroyInstance(first);
    EXPECT_EQ(StaticNames(*m_factory), std::vector<uint32_t>{2});
}

TEST_F(ObjectFactoryTest, CreationNeedsForestTreeAndInstance)
{
    const KoMatrix44 at = Translation(0, 0, 0);
    EXPECT_EQ(m_factory->CreateObject(nullptr, Hash("mine"), "m"), nullptr);
    EXPECT_EQ(m_factory->CreateObject(m_items->forest, Hash("absent"), "m"), nullptr);
    EXPECT_EQ(m_factory->CreateStaticObject(nullptr, Hash("rocket"), 0, at, false), nullptr);
    EXPECT_EQ(m_factory->CreateStaticObject(m_items->forest, Hash("absent"), 0, at, false), nullptr);
    EXPECT_EQ(m_factory->m_pObjectList, nullptr);
    EXPECT_EQ(m_factory->m_pStaticInstanceList, nullptr);

    SetAnimMixerCreator([]() -> AnimMixerBase* { return new TestMixer; });
    BKTDynamicObject* mine = m_factory->CreateObject(m_items->forest, Hash("mine"), "first mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->m_uHashName, Hash("first mine"));
    EXPECT_EQ(mine->m_pInstance->m_uNameHash, Hash("first mine"));
    EXPECT_NE(mine->GetAnimator(), nullptr) << "the mixer";
    EXPECT_EQ(List(*m_factory), std::vector<BKTDynamicObject*>{mine});
    // An object made without insertion belongs to the caller. The unique_ptr destroys it when the
    // test body ends, before TearDown releases the forest.
    std::unique_ptr<BKTDynamicObject> loose(
        BKTObjectFactory::CreateObjectNoInsert(m_items->forest, Hash("mine"), "loose"));
    EXPECT_NE(loose, nullptr);
    EXPECT_EQ(List(*m_factory), std::vector<BKTDynamicObject*>{mine});
}

TEST_F(ObjectFactoryTest, StaticMatricesAreFixedAtCreation)
{
    KoMatrix44 at = Translation(3, 0, -2);
    KoRenderInstance* over = m_factory->CreateStaticObject(m_items->forest, Hash("rocket"), 0, at, true);
    KoRenderInstance* combined = m_factory->CreateStaticObject(m_items->forest, Hash("rocket"), 0, at, false);
    ASSERT_NE(over, nullptr);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(over->m_uNameHash, Hash("rocket")) << "name hash 0 takes the root's";
    EXPECT_EQ(over->m_pWorldTransform, nullptr);
    EXPECT_EQ(over->m_bOverrideMatrix, 0u);
    // Overriding, the matrix is the root's; combined, the root's own offset
    // (none for the rocket's root) applies under it.
    EXPECT_TRUE(Near(over->m_pWorldMatrices[0], at));
    EXPECT_TRUE(Near(combined->m_pWorldMatrices[0], at));
    // A copy by value, so the check after Update and PrepareForRendering compares against the
    // matrix as it was at creation.
    const KoMatrix44 body = over->m_pWorldMatrices[1];
    EXPECT_NEAR(body.m_vTran.y, 0.3f, 1e-6f) << "the body branch sits 0.3 up";

    at = Translation(50, 50, 50);
    m_factory->Update();
    m_factory->PrepareForRendering(KoFloatInVec(0.5f));
    EXPECT_TRUE(Near(over->m_pWorldMatrices[0], Translation(3, 0, -2)));
    EXPECT_TRUE(Near(over->m_pWorldMatrices[1], body));
}

TEST_F(ObjectFactoryTest, AutoCreationByGroup)
{
    struct Case {
        std::vector<uint32_t> excluded;
        size_t dynamic, still;
    };
    // A tree is made once for each group that holds it and is not excluded. With nothing excluded,
    // the mine comes from "items" and the rocket from all three groups, giving 1 and 3. Without
    // "items" the mine has no group left and the rocket keeps two, giving 0 and 2.
    const Case cases[] = {
        {{}, 1, 3},                                              // the rocket once for each group
        {{Hash("items")}, 0, 2},                                 // a shared tree still comes through the others
        {{Hash("rockets"), Hash("spare")}, 1, 1},
        {{Hash("items"), Hash("rockets"), Hash("spare")}, 0, 0},
    };
    for (const Case& c : cases) {
        BKTObjectFactory f;
        f.AutoCreateObjects(m_items->forest, true, c.excluded.data(), static_cast<uint32_t>(c.excluded.size()));
        EXPECT_EQ(List(f).size(), c.dynamic) << c.excluded.size();
        EXPECT_EQ(StaticNames(f).size(), c.still) << c.excluded.size();
        for (uint32_t name : StaticNames(f))
            EXPECT_EQ(name, Hash("rocket"));
        for (BKTDynamicObject* o : List(f))
            EXPECT_EQ(o->m_uHashName, Hash("mine")) << "named after its tree";
    }
    m_factory->AutoCreateObjects(nullptr, true, nullptr, 0);
    EXPECT_EQ(m_factory->m_pObjectList, nullptr);
}

TEST_F(ObjectFactoryTest, AutoCreatedAnimationsPlayWhenAsked)
{
    SetAnimMixerCreator([]() -> AnimMixerBase* { return new TestMixer; });
    // Three names, but both calls pass a count of 2, so only "rockets" and "spare" are excluded
    // and the last entry is not read.
    const uint32_t rockets[] = {Hash("rockets"), Hash("spare"), Hash("items")};
    BKTObjectFactory still;
    BKTObjectFactory playing;
    // Only "items" holds the mine: exclude the rest.
    still.AutoCreateObjects(m_items->forest, false, rockets, 2);
    playing.AutoCreateObjects(m_items->forest, true, rockets, 2);
    ASSERT_EQ(List(still).size(), 1u);
    ASSERT_EQ(List(playing).size(), 1u);
    // The cast holds because the creator above makes nothing but TestMixer, and the size checks
    // have shown that the head of each list is its only object.
    const auto calls = [](const BKTObjectFactory& f) {
        return static_cast<TestMixer*>(f.m_pObjectList->GetAnimator())->calls;
    };
    EXPECT_TRUE(calls(still).empty());
    EXPECT_EQ(calls(playing), std::vector<std::string>{"Play"});
}

TEST_F(ObjectFactoryTest, DynamicObjectsAreDrawnBeforeStaticInstances)
{
    // x tells the two apart in the recording: -1 for the rocket, 1 for the mine. The rocket is
    // created first, so its later place in the drawing cannot come from the order of creation.
    const KoMatrix44 left = Translation(-1, 0, -6);
    m_factory->CreateStaticObject(m_items->forest, Hash("rocket"), 0, left, true);
    BKTDynamicObject* mine = m_factory->CreateObject(m_items->forest, Hash("mine"), "mine");
    ASSERT_NE(mine, nullptr);
    mine->UpdatePosition(KoVector3(1, 0, -6), KoQuaternion(KoVector4(0, 0, 0, 1)), true);
    m_factory->Update();
    m_factory->PrepareForRendering(KoFloatInVec(1.0f));

    PositionRecorder recorder;
    // The collector is a global pointer to a local, so it is cleared right after rendering and
    // before the assertions, which may leave the test early.
    KoGlobalRenderState::ms_pCurrentPrimCollector = &recorder;
    m_factory->Render();
    KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
    ASSERT_FALSE(recorder.x.empty());
    // The first -1 splits the recording: it must exist, must not be at the start, and has only 1
    // before it and only -1 from there on. A recording of 1, 1, -1 passes; 1, -1, 1 fails the last
    // check.
    const auto firstStill = std::find(recorder.x.begin(), recorder.x.end(), -1.0f);
    ASSERT_NE(firstStill, recorder.x.end()) << "the rocket was drawn";
    EXPECT_NE(firstStill, recorder.x.begin()) << "the mine was drawn";
    EXPECT_TRUE(std::all_of(recorder.x.begin(), firstStill, [](float x) { return x == 1.0f; }));
    EXPECT_TRUE(std::all_of(firstStill, recorder.x.end(), [](float x) { return x == -1.0f; }));
}

} // namespace
