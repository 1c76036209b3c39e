#pragma once

#include <bit>
#include <cstdint>

#include "collision/body/BktVector.h"
#include "collision/world/EmCollisionPairManager.h"
#include "collision/world/EmCollisionSimpleStack.h"

struct EmAABB;
class EmSAPObject;
class EmCollisionSweepAndPrune;

enum eSAPAxis : uint32_t {
    eSAP_XAxis = 0,
    eSAP_YAxis = 1,
    eSAP_ZAxis = 2,
    eSAP_NUM_AXES = 3,
};

// One end of a box on one axis. The word is the box index above a lowest
// bit that is 1 for a maximum: index << 1 | isMax.
struct SAPEndPoint {
    static SAPEndPoint Make(uint32_t index, bool isMax, float value)
    {
        return SAPEndPoint{index << 1 | (isMax ? 1u : 0u), value};
    }
    uint32_t GetIndex() const { return m_uIndexAndMax >> 1; }
    bool IsMax() const { return (m_uIndexAndMax & 1u) != 0; }

    uint32_t m_uIndexAndMax;
    float m_fValue;
};

// What an interface reads to decide whether two objects may ever be
// paired; it never changes while an object is in the broad phase.
struct SAPPairKey {
    bool operator==(const SAPPairKey&) const = default;

    uint32_t m_uSAPType;
    uint32_t m_uObjectType;
    uint32_t m_uCollideTypes;
};

// A box of the broad phase: where its end points stand in each axis array.
struct SAPBox {
    // While parked the position words hold the bounds' bits instead, so a
    // box costs no more room.
    float ParkedMin(uint32_t axis) const { return std::bit_cast<float>(m_pMin[axis]); }
    float ParkedMax(uint32_t axis) const { return std::bit_cast<float>(m_pMax[axis]); }
    void KeepParked(uint32_t axis, float min, float max)
    {
        m_pMin[axis] = std::bit_cast<uint32_t>(min);
        m_pMax[axis] = std::bit_cast<uint32_t>(max);
    }

    uint32_t m_pMin[eSAP_NUM_AXES];
    uint32_t m_pMax[eSAP_NUM_AXES];
    EmSAPObject* m_pUserData;
    bool m_bInUse; // false once removed, until the index is handed out again
    // Out of the end-point arrays while no box present may ever pair with it.
    bool m_bParked;
    uint32_t m_uPairGroup; // the boxes of its object's key
};

// Receives the pairs the broad phase gains and loses. This base keeps them
// in its pair table (ids cut to 16 bits, no user data).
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

    // Moves the end point at `position` towards higher positions while its
    // value is at least the next one's, reporting the pairs it gains and
    // loses to `iface`. SortDown is its mirror.
    void SortUp(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                EmCollisionSAPPairAddInterface* iface);
    void SortDown(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                  EmCollisionSAPPairAddInterface* iface);

    // Appends an end point above every other (the last value plus 1, or 0)
    // and returns its position.
    uint32_t AppendAboveAll(uint32_t index, bool isMax);
    // Drops the end points of the boxes `drop` names, keeping the others'
    // order.
    template <typename Drop>
    void DropWhere(Drop drop)
    {
        uint32_t kept = 0;
        for (const SAPEndPoint& point : m_data)
            if (!drop(point.GetIndex()))
                m_data[kept++] = point;
        while (m_data.Size() > kept)
            m_data.PopBack();
    }
    // Appends an end point at `value`, out of order until SortTailIn.
    void AppendUnsorted(uint32_t index, bool isMax, float value);
    // Puts the end points from `firstAppended` on into place by value; at
    // equal values the end points already here stay below. Nothing is
    // allocated beyond the array's own growth, which keeps the game's heap
    // as it would be had they never left.
    void SortTailIn(uint32_t firstAppended);
    void DropLast() { m_data.PopBack(); }
    void Reserve(uint32_t capacity) { m_data.Reserve(capacity); }
    // The first position whose value is at least `value`.
    uint32_t LowerBound(float value) const;
    float ValueAboveAll() const { return Size() == 0 ? 0.0f : m_data[Size() - 1].m_fValue + 1.0f; }

    uint32_t Size() const { return m_data.Size(); }
    SAPEndPoint& operator[](uint32_t position) { return m_data[position]; }
    const SAPEndPoint& operator[](uint32_t position) const { return m_data[position]; }

private:
    template <bool kUp>
    void Sort(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis, EmCollisionSAPPairAddInterface* iface);

    // Grows from 0 to 128 end points, then doubles.
    BktVector<SAPEndPoint> m_data;
};

// A three-axis sweep-and-prune broad phase. Each box is kept as six end
// points in three sorted arrays; a moved box's end points are carried to
// their new places by neighbour swaps, and the maximum of one box crossing
// the minimum of another adds or removes their pair. Overlap on the other
// axes is read from end-point positions, so the cost of an update is the
// number of end points crossed. Boxes are named by their index (the handle);
// freed indices are reused, most recently freed first.
//
// The boxes of a key that may pair with no key present (items that touch
// only racers, with no racer in the world) are parked: kept out of the
// arrays, so however many stand in one spot they pass nothing. They enter
// the arrays together when a box of a key they may pair with arrives, before
// it does, and leave again when the last such box goes. A pair needs both
// boxes in the arrays and their end points' order there depends only on
// their own moves, so the pairs found and the order they are reported in
// are those of keeping every box in the arrays.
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
    explicit EmCollisionSweepAndPrune(EmCollisionSAPPairAddInterface* iface);
    ~EmCollisionSweepAndPrune() = default;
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
    const SAPEndPointArray& GetEndPoints(eSAPAxis axis) const { return m_endPoints[axis]; }
    uint32_t GetNumParkedBoxes() const { return m_uNumParkedBoxes; }
    // The bounds the broad phase holds for a box in use, parked or not.
    float GetMin(uint32_t handle, eSAPAxis axis) const
    {
        const SAPBox& box = m_boxes[handle];
        return box.m_bParked ? box.ParkedMin(axis) : m_endPoints[axis][box.m_pMin[axis]].m_fValue;
    }
    float GetMax(uint32_t handle, eSAPAxis axis) const
    {
        const SAPBox& box = m_boxes[handle];
        return box.m_bParked ? box.ParkedMax(axis) : m_endPoints[axis][box.m_pMax[axis]].m_fValue;
    }

private:
    friend class SAPEndPointArray;

    bool IsInUse(uint32_t handle) const;
    // Whether the boxes overlap, by end-point positions, on the two axes
    // other than `axis`.
    static bool OverlapOnOtherAxes(const SAPBox& boxA, const SAPBox& boxB, eSAPAxis axis);
    bool MayPair(const SAPBox& boxA, const SAPBox& boxB) const
    {
        return (m_pairGroupMasks[boxA.m_uPairGroup] >> boxB.m_uPairGroup & 1u) != 0;
    }
    // The group of `object`'s key, made (and asked of the interface against
    // every other group) the first time the key is seen.
    uint32_t PairGroupOf(const EmSAPObject* object);
    // Writes `value` to the end point at `position` and sorts it into place.
    void MoveEndPoint(eSAPAxis axis, uint32_t position, float value);
    // Whether a box of `group` present may pair with boxes of `group`.
    bool IsLive(uint32_t group) const { return (m_pairGroupMasks[group] & m_presentGroups) != 0; }
    // Counts a box into or out of its group; groups that gain a box they may
    // pair with leave the park, and those that lose the last one enter it.
    void EnterGroup(uint32_t group);
    void LeaveGroup(uint32_t group);
    void Park(uint32_t group);
    void Unpark(uint32_t group);
    // Writes every end point's position into its box.
    void RecordPositions(eSAPAxis axis);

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
    uint64_t m_presentGroups = 0; // groups with a box
    uint64_t m_parkedGroups = 0;
    uint32_t m_uNumParkedBoxes = 0;
};
