#pragma once

#include <cstdint>
#include <memory>

#include "collision/body/BktVector.h"
#include "collision/world/EmCollisionPairManager.h"
#include "collision/world/EmCollisionSimpleStack.h"
#include "collision/world/SAPBox.h"
#include "collision/world/SAPGroupEndPoints.h"
#include "collision/world/SAPPassedEndPoints.h"

struct EmAABB;
class EmSAPObject;
class EmCollisionSweepAndPrune;
struct SAPKeyedState;

// What an interface reads to decide whether two objects may ever be
// paired; it never changes while an object is in the broad phase.
struct SAPPairKey {
    bool operator==(const SAPPairKey&) const = default;

    uint32_t m_uSAPType;
    uint32_t m_uObjectType;
    uint32_t m_uCollideTypes;
};

// Receives the pairs the broad phase gains and loses, only ever of objects
// whose keys MayPair allows. This base keeps them in its pair table (ids cut
// to 16 bits, no user data).
class EmCollisionSAPPairAddInterface {
public:
    EmCollisionSAPPairAddInterface() = default;
    virtual ~EmCollisionSAPPairAddInterface() = default;
    EmCollisionSAPPairAddInterface(const EmCollisionSAPPairAddInterface&) = delete;
    EmCollisionSAPPairAddInterface& operator=(const EmCollisionSAPPairAddInterface&) = delete;

    virtual void AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b);
    virtual void RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b);
    // Whether objects of these keys may ever be paired (the same answer
    // either way round). Boxes of keys that may not are never checked
    // against each other, so they pass each other at the cost of a swap.
    virtual bool MayPair(const SAPPairKey& a, const SAPPairKey& b) const;

    EmCollisionPairManager* m_pPairManager = nullptr;
};

// The end points of every box on one axis, sorted by value.
class SAPEndPointArray {
public:
    // Moves the end point at `position` towards higher positions (kUp) or
    // lower ones while it has not passed its neighbour's value, reporting
    // the pairs it gains and loses to `iface`. Keyed, it also meets the end
    // points outside this array that the broad phase has lined up to pass.
    template <bool kUp, bool kKeyed>
    void Sort(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis, EmCollisionSAPPairAddInterface* iface);
    // Moves the two end points of one box standing at `lower` and `lower + 1`
    // to `value`, beyond both their values towards higher positions (kUp) or
    // lower ones, as sorting the minimum and then the maximum would: the same
    // end points passed, the same pairs reported in the same order.
    template <bool kUp>
    void SortSideBySide(uint32_t lower, float value, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                        EmCollisionSAPPairAddInterface* iface);

    // Appends an end point at `value`, which is at least the last one's,
    // and returns its position.
    uint32_t Append(uint32_t index, bool isMax, float value);
    // Appends an end point above every other (the last value plus 1, or 0)
    // and returns its position.
    uint32_t AppendAboveAll(uint32_t index, bool isMax) { return Append(index, isMax, ValueAboveAll()); }
    float ValueAboveAll() const { return Size() == 0 ? 0.0f : m_data[Size() - 1].m_fValue + 1.0f; }
    void DropLast() { m_data.PopBack(); }
    void Reserve(uint32_t capacity) { m_data.Reserve(capacity); }
    // The first position whose value is at least `value`.
    uint32_t LowerBound(float value) const;

    uint32_t Size() const { return m_data.Size(); }
    SAPEndPoint& operator[](uint32_t position) { return m_data[position]; }
    const SAPEndPoint& operator[](uint32_t position) const { return m_data[position]; }
    // The end points unchecked, for walks whose positions are in range by
    // construction (a box's recorded positions, a search's bounds).
    SAPEndPoint* Data() { return m_data.begin(); }
    const SAPEndPoint* Data() const { return m_data.begin(); }

private:
    // Grows from 0 to 128 end points, then doubles.
    BktVector<SAPEndPoint> m_data;
};

// When a group of a key that never pairs with itself leaves the shared
// arrays, and when it comes back: a gap between the two keeps a group whose
// count hovers round one from moving to and fro. Box ids are 16 bits wide.
struct SAPApartLimits {
    uint16_t m_uApartFrom = 256; // boxes of the group
    uint16_t m_uBackBelow = 128;
};

// A three-axis sweep-and-prune broad phase. Each box is kept as six end
// points in three sorted arrays; a moved box's end points are carried to
// their new places by neighbour swaps, and the maximum of one box crossing
// the minimum of another adds or removes their pair. Overlap on the other
// axes is read from end-point positions, so the cost of an update is the
// number of end points crossed. Boxes are named by their index (the handle);
// freed indices are reused, most recently freed first.
//
// Boxes of a key that never pairs with itself (items, rays) would pass each
// other for nothing; once such a group holds many boxes it is kept apart, in
// its own arrays, so however many stand in one spot they pass nothing of
// each other. While any group is apart, every end point carries a key that
// orders it as the neighbour swaps would among all end points (SAPKey); a
// moving end point meets those of the other arrays it may pair with by a
// search for its old and new keys, merged with its own array's in key
// order, so the pairs found and the order they are reported in are those of
// keeping every box in one set of arrays. A group's arrays are sorted only
// when a box of another group reads them. With no group apart (a race's few
// items and wheel rays) none of this runs: no keys, no searches.
class EmCollisionSweepAndPrune {
public:
    // Room reserved up front so that a race does not reallocate.
    static constexpr uint32_t kReservedBoxes = 1024;
    static constexpr uint32_t kReservedFreeIndices = 256;
    static constexpr uint32_t kReservedPairs = 1024;
    static constexpr uint32_t kReservedEndPoints = 2048;
    // Distinct pair keys told apart; the boxes of any further key, and of no
    // object, are checked against every box.
    static constexpr uint32_t kMaxPairGroups = 64;
    static constexpr uint32_t kAnyPairGroup = 0;

    // Pair events go to `iface`, or to a default interface that keeps them
    // in this broad phase's pair table; either way the interface's pair
    // table becomes this one's.
    explicit EmCollisionSweepAndPrune(EmCollisionSAPPairAddInterface* iface, SAPApartLimits limits = {});
    ~EmCollisionSweepAndPrune();
    EmCollisionSweepAndPrune(const EmCollisionSweepAndPrune&) = delete;
    EmCollisionSweepAndPrune& operator=(const EmCollisionSweepAndPrune&) = delete;

    // Adds `object` with `box` (an all-zero box for null) and returns its
    // handle; the new box's pairs are reported.
    uint32_t AddObject(const EmAABB* box, EmSAPObject* object);
    // Moves the box to the world bounds of `box`. Bounds that are not
    // finite, or a minimum above the maximum, leave the box where it is.
    void UpdateObject(const EmAABB& box, uint32_t handle);
    void RemoveObject(uint32_t handle);
    // Adds to `out` the pair (0xFFFF, box index) of each collision object
    // (SAP bit 0x1) whose box overlaps `query`, the object second. The caller
    // empties `out` first.
    void GetIndividualPairs(EmCollisionPairManager& out, const EmAABB& query, unsigned ignored);

    EmCollisionPairManager& GetPairManager() { return m_pairManager; }
    const SAPBox& GetBox(uint32_t handle) const { return m_boxes[handle]; }
    uint32_t GetNumBoxes() const { return m_boxes.Size(); }
    // The shared arrays: the end points of the boxes not kept apart.
    const SAPEndPointArray& GetEndPoints(eSAPAxis axis) const { return m_endPoints[axis]; }
    // Boxes in use kept apart from the shared arrays.
    uint32_t GetNumBoxesApart() const;
    // The bounds the broad phase holds for a box in use.
    float GetMin(uint32_t handle, eSAPAxis axis) const { return ValueOf(handle, false, axis); }
    float GetMax(uint32_t handle, eSAPAxis axis) const { return ValueOf(handle, true, axis); }

private:
    friend class SAPEndPointArray;

    bool IsInUse(uint32_t handle) const;
    bool IsKeyed() const { return m_apartGroups != 0; }
    float ValueOf(uint32_t handle, bool isMax, eSAPAxis axis) const;
    // Whether the boxes overlap on the two axes other than `axis`: by their
    // positions in the shared arrays, or by their keys where either is kept
    // apart.
    static bool OverlapOnOtherAxes(const SAPBox& boxA, const SAPBox& boxB, eSAPAxis axis);
    bool OverlapByKeys(uint32_t a, uint32_t b, eSAPAxis axis) const;
    // By the boxes' groups, whose pairing was asked of the interface when
    // each was made; a box of no group asks it for each pair.
    bool MayPair(const SAPBox& boxA, const SAPBox& boxB) const
    {
        if ((m_pairGroupMasks[boxA.m_uPairGroup] >> boxB.m_uPairGroup & 1u) == 0)
            return false;
        return (boxA.m_uPairGroup != kAnyPairGroup && boxB.m_uPairGroup != kAnyPairGroup) || KeysMayPair(boxA, boxB);
    }
    bool KeysMayPair(const SAPBox& boxA, const SAPBox& boxB) const;
    // The moving end point of box `a` (a maximum or not) passing `passed`,
    // one of them kept apart: a maximum and a minimum of boxes that may pair
    // gain their pair when `gains` and the boxes overlap on the other axes,
    // and lose it otherwise.
    void Pass(eSAPAxis axis, uint32_t a, bool movingMax, bool gains, SAPEndPoint passed)
    {
        const uint32_t b = passed.GetIndex();
        if (passed.IsMax() == movingMax || a == b || !MayPair(m_boxes[a], m_boxes[b]))
            return;
        if (!gains)
            m_pPairAddInterface->RemovePair(a, b, m_boxes[a].m_pUserData, m_boxes[b].m_pUserData);
        else if (OverlapByKeys(a, b, axis))
            m_pPairAddInterface->AddPair(a, b, m_boxes[a].m_pUserData, m_boxes[b].m_pUserData);
    }
    // The group of `object`'s key, made (and asked of the interface against
    // every other group) the first time the key is seen.
    uint32_t PairGroupOf(const EmSAPObject* object);
    // Writes `value` to the shared end point at `position` and sorts it into
    // place: a move while no group is apart.
    void MoveEndPoint(eSAPAxis axis, uint32_t position, float value);
    // Moves both end points of a box on `axis` to `value` in one walk when
    // they stand side by side and both move the same way (a vertical ray on
    // x and z); false, having changed nothing, otherwise.
    bool MoveSideBySide(eSAPAxis axis, uint32_t handle, float value);
    // Moves one end point of a box to `value` while groups are apart, giving
    // it its new key.
    void MoveKeyed(eSAPAxis axis, uint32_t handle, bool isMax, float value);
    void MoveApart(eSAPAxis axis, uint32_t handle, bool isMax, const SAPKey& from, const SAPKey& to);
    // Adds to m_passing the end points outside the array of the moving end
    // point of `box` that it passes between keys `from` and `to`.
    void StartPassing(eSAPAxis axis, uint32_t handle, const SAPKey& from, const SAPKey& to);
    SAPKey SharedKey(eSAPAxis axis, uint32_t position) const;
    // The query with no group apart: a walk of the shared X array.
    void GetSharedPairs(EmCollisionPairManager& out, const EmAABB& query);
    // The first position of the shared array whose key is above `key`.
    uint32_t SharedUpperBound(eSAPAxis axis, const SAPKey& key) const;
    // Moves a group's end points out of the shared arrays into its own, and
    // back, each keeping its place in the order of all end points; no pair
    // changes.
    void SetApart(uint32_t group);
    void Rejoin(uint32_t group);
    // Gives every end point the key of its place in the shared arrays, as
    // the first group leaves them.
    void KeyByPosition();
    void MarkApart(uint32_t group, bool apart);

    EmCollisionPairManager m_pairManager;
    BktVector<SAPBox> m_boxes;
    EmCollisionSimpleStack m_boxesUsed;
    SAPEndPointArray m_endPoints[eSAP_NUM_AXES];
    EmCollisionSAPPairAddInterface m_defaultAddInterface;
    EmCollisionSAPPairAddInterface* m_pPairAddInterface;
    // Bit g of group h's mask: boxes of groups g and h may pair.
    SAPPairKey m_pairGroupKeys[kMaxPairGroups] = {};
    uint64_t m_pairGroupMasks[kMaxPairGroups] = {~uint64_t{0}};
    uint32_t m_uNumPairGroups = 1;
    uint32_t m_groupBoxes[kMaxPairGroups] = {};
    SAPApartLimits m_limits;
    uint64_t m_presentGroups = 0; // groups with a box
    uint64_t m_apartGroups = 0;   // groups kept in their own arrays
    std::unique_ptr<SAPKeyedState> m_pKeyed;
};

// What the broad phase keeps only while a group is apart: every end point's
// key (by box index), each group's own arrays, one an axis, and the runs a
// move passes outside its own array.
struct SAPKeyedState {
    BktVector<SAPBoxKeys> m_boxKeys;
    SAPGroupEndPoints m_groupEndPoints[EmCollisionSweepAndPrune::kMaxPairGroups][eSAP_NUM_AXES];
    SAPPassedEndPoints m_passing;
    // The last stamps handed out: moves up count up, moves down count down.
    int64_t m_iUpStamp = 0;
    int64_t m_iDownStamp = 0;
};
