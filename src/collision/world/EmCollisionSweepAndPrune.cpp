#include "collision/world/EmCollisionSweepAndPrune.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "collision/world/CollisionAabb.h"
#include "collision/world/EmSAPObject.h"
#include "foundation/Assert.h"

namespace {

constexpr uint32_t kFirstEndPointCapacity = 128;
constexpr uint16_t kQueryId = 0xFFFF;

float Component(const KoVector3& v, eSAPAxis axis)
{
    return axis == eSAP_XAxis ? v.x : axis == eSAP_YAxis ? v.y : v.z;
}

uint64_t Bit(uint32_t group)
{
    return uint64_t{1} << group;
}

bool IsPlacable(const EmAABB& box)
{
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const float lo = Component(box.m_WorldMin, static_cast<eSAPAxis>(k));
        const float hi = Component(box.m_WorldMax, static_cast<eSAPAxis>(k));
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
            return false;
    }
    return true;
}

} // namespace

void EmCollisionSAPPairAddInterface::AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    m_pPairManager->AddPair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), a, b, nullptr);
}

void EmCollisionSAPPairAddInterface::RemovePair(uint32_t idA, uint32_t idB, EmSAPObject*, EmSAPObject*)
{
    m_pPairManager->RemovePair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), nullptr);
}

bool EmCollisionSAPPairAddInterface::MayPair(const SAPPairKey&, const SAPPairKey&) const
{
    return true;
}

uint32_t SAPEndPointArray::Append(uint32_t index, bool isMax, float value)
{
    if (m_data.Size() == m_data.Capacity())
        Reserve(m_data.Capacity() == 0 ? kFirstEndPointCapacity : m_data.Capacity() * 2);
    return m_data.PushBack(SAPEndPoint::Make(index, isMax, value));
}

uint32_t SAPEndPointArray::LowerBound(float value) const
{
    uint32_t lo = 0;
    uint32_t hi = m_data.Size();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (m_data[mid].m_fValue < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void SAPEndPointArray::SortUp(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                              EmCollisionSAPPairAddInterface* iface)
{
    Sort<true>(position, sap, axis, iface);
}

void SAPEndPointArray::SortDown(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                                EmCollisionSAPPairAddInterface* iface)
{
    Sort<false>(position, sap, axis, iface);
}

// Going up, a maximum passing a minimum starts an overlap and a minimum
// passing a maximum ends one; going down the roles swap. Equal values pass
// each other, so touching boxes overlap. A box's own end points passing
// each other are no pair, nor are boxes that may never pair. The end points
// of the groups kept apart that lie between come in key order before each
// neighbour. Each end point passed shifts one place towards where the moving
// one was, so the moving end point and its recorded position are written
// once, at the end (the overlap test reads only the other axes).
template <bool kUp>
void SAPEndPointArray::Sort(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                            EmCollisionSAPPairAddInterface* iface)
{
    SAPBox* boxes = sap.m_boxes.begin();
    SAPEndPoint* points = m_data.begin();
    SAPPassedEndPoints& apart = sap.m_passing;
    const uint32_t last = kUp ? m_data.Size() - 1 : 0;
    const SAPEndPoint moving = points[position];
    const uint32_t a = moving.GetIndex();
    const bool movingMax = moving.IsMax();
    const bool gains = movingMax == kUp;
    const bool anyApart = !apart.IsEmpty();
    SAPEndPoint passed;
    while (position != last) {
        const uint32_t neighbourPosition = kUp ? position + 1 : position - 1;
        const SAPEndPoint neighbour = points[neighbourPosition];
        if (kUp ? moving.m_fValue < neighbour.m_fValue : moving.m_fValue > neighbour.m_fValue)
            break;
        const uint32_t b = neighbour.GetIndex();
        const bool passedMax = neighbour.IsMax();
        if (anyApart) {
            const SAPKey limit{neighbour.m_fValue, sap.m_boxKeys[b].m_iStamp[passedMax][axis]};
            while (apart.TakeBefore(limit, passed))
                sap.Pass(axis, a, movingMax, gains, passed);
        }
        if (passedMax != movingMax && a != b && sap.MayPair(boxes[a], boxes[b])) {
            if (!gains)
                iface->RemovePair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
            else if (sap.OverlapOnOtherAxes(boxes[a], boxes[b], axis))
                iface->AddPair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
        }
        (passedMax ? boxes[b].m_pMax : boxes[b].m_pMin)[axis] = position;
        points[position] = neighbour;
        position = neighbourPosition;
    }
    points[position] = moving;
    (movingMax ? boxes[a].m_pMax : boxes[a].m_pMin)[axis] = position;
    while (anyApart && apart.Take(passed))
        sap.Pass(axis, a, movingMax, gains, passed);
}

EmCollisionSweepAndPrune::EmCollisionSweepAndPrune(EmCollisionSAPPairAddInterface* iface)
    : m_pPairAddInterface(iface != nullptr ? iface : &m_defaultAddInterface)
{
    m_pPairAddInterface->m_pPairManager = &m_pairManager;
    m_boxes.Reserve(kReservedBoxes);
    m_boxKeys.Reserve(kReservedBoxes);
    m_boxesUsed.Reserve(kReservedFreeIndices);
    m_pairManager.GrowTo(kReservedPairs);
    for (SAPEndPointArray& axis : m_endPoints)
        axis.Reserve(kReservedEndPoints);
}

bool EmCollisionSweepAndPrune::OverlapOnOtherAxes(const SAPBox& boxA, const SAPBox& boxB, eSAPAxis axis)
{
    for (uint32_t step = 1; step < eSAP_NUM_AXES; ++step) {
        const uint32_t k = (axis + step) % eSAP_NUM_AXES;
        if (boxA.m_pMax[k] < boxB.m_pMin[k] || boxB.m_pMax[k] < boxA.m_pMin[k])
            return false;
    }
    return true;
}

bool EmCollisionSweepAndPrune::OverlapByKeys(uint32_t a, uint32_t b, eSAPAxis axis) const
{
    const SAPBoxKeys& keysA = m_boxKeys[a];
    const SAPBoxKeys& keysB = m_boxKeys[b];
    for (uint32_t step = 1; step < eSAP_NUM_AXES; ++step) {
        const uint32_t k = (axis + step) % eSAP_NUM_AXES;
        if (keysA.Key(true, k) < keysB.Key(false, k) || keysB.Key(true, k) < keysA.Key(false, k))
            return false;
    }
    return true;
}

uint32_t EmCollisionSweepAndPrune::PairGroupOf(const EmSAPObject* object)
{
    if (object == nullptr)
        return kAnyPairGroup;
    const SAPPairKey key{object->m_uSAPType, object->GetPairObjectType(), object->GetPairCollideTypes()};
    for (uint32_t group = kAnyPairGroup + 1; group < m_uNumPairGroups; ++group)
        if (m_pairGroupKeys[group] == key)
            return group;
    if (m_uNumPairGroups == kMaxPairGroups)
        return kAnyPairGroup;
    const uint32_t added = m_uNumPairGroups++;
    m_pairGroupKeys[added] = key;
    m_pairGroupMasks[added] = Bit(kAnyPairGroup);
    for (uint32_t group = kAnyPairGroup + 1; group <= added; ++group) {
        if (m_pPairAddInterface->MayPair(key, m_pairGroupKeys[group])) {
            m_pairGroupMasks[added] |= Bit(group);
            m_pairGroupMasks[group] |= Bit(added);
        }
    }
    if ((m_pairGroupMasks[added] & Bit(added)) == 0)
        m_apartGroups |= Bit(added);
    return added;
}

bool EmCollisionSweepAndPrune::IsInUse(uint32_t handle) const
{
    const bool inUse = handle < m_boxes.Size() && m_boxes[handle].m_bInUse;
    KART_ASSERT(inUse);
    return inUse;
}

uint32_t EmCollisionSweepAndPrune::SharedUpperBound(eSAPAxis axis, const SAPKey& key) const
{
    const SAPEndPointArray& points = m_endPoints[axis];
    uint32_t lo = 0;
    uint32_t hi = points.Size();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const SAPEndPoint& point = points[mid];
        if (key < SAPKey{point.m_fValue, m_boxKeys[point.GetIndex()].m_iStamp[point.IsMax()][axis]})
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void EmCollisionSweepAndPrune::StartPassing(eSAPAxis axis, uint32_t handle, const SAPKey& from, const SAPKey& to)
{
    const SAPBox& box = m_boxes[handle];
    const bool up = from < to;
    const SAPKey& lo = up ? from : to;
    const SAPKey& hi = up ? to : from;
    const uint64_t mayPair = m_pairGroupMasks[box.m_uPairGroup] & m_presentGroups;
    for (uint64_t groups = mayPair & m_apartGroups & ~Bit(box.m_uPairGroup); groups != 0; groups &= groups - 1) {
        SAPGroupEndPoints& points = m_groupEndPoints[std::countr_zero(groups)][axis];
        points.Sort(m_boxes.begin(), axis);
        m_passing.AddRun(points.Data(), points.UpperBound(lo), points.UpperBound(hi));
    }
    if (box.m_bApart && (mayPair & ~m_apartGroups) != 0)
        m_passing.AddSharedRun(m_endPoints[axis].Data(), m_boxKeys.begin(), axis, SharedUpperBound(axis, lo),
                               SharedUpperBound(axis, hi));
}

// A box kept apart rewrites its own entry and meets the others' end points
// from the runs alone.
void EmCollisionSweepAndPrune::MoveApart(eSAPAxis axis, uint32_t handle, bool isMax, const SAPKey& from,
                                         const SAPKey& to)
{
    const SAPBox& box = m_boxes[handle];
    StartPassing(axis, handle, from, to);
    m_groupEndPoints[box.m_uPairGroup][axis].Set((isMax ? box.m_pMax : box.m_pMin)[axis], to);
    const bool up = from < to;
    SAPEndPoint passed;
    while (m_passing.Take(passed))
        Pass(axis, handle, isMax, isMax == up, passed);
}

// Inline: most calls find the end point where it was and sort nothing. A
// move up ends above the equal values, a move down below them, so its stamp
// is the newest of its direction.
inline void EmCollisionSweepAndPrune::MoveEndPoint(eSAPAxis axis, uint32_t handle, bool isMax, float value)
{
    SAPBoxKeys& keys = m_boxKeys.begin()[handle];
    const float old = keys.m_fValue[isMax][axis];
    const bool up = value > old;
    if (!up && !(value < old))
        return;
    const SAPKey from = keys.Key(isMax, axis);
    const SAPKey to{value, up ? ++m_iUpStamp : --m_iDownStamp};
    keys.SetKey(isMax, axis, to);
    m_passing.Start(up);
    SAPBox& box = m_boxes.begin()[handle];
    if (box.m_bApart) {
        MoveApart(axis, handle, isMax, from, to);
        return;
    }
    if ((m_pairGroupMasks[box.m_uPairGroup] & PresentApartGroups()) != 0)
        StartPassing(axis, handle, from, to);
    SAPEndPointArray& points = m_endPoints[axis];
    const uint32_t position = box.Position(isMax, axis);
    points[position].m_fValue = value;
    if (up)
        points.SortUp(position, *this, axis, m_pPairAddInterface);
    else
        points.SortDown(position, *this, axis, m_pPairAddInterface);
}

uint32_t EmCollisionSweepAndPrune::GetNumBoxesApart() const
{
    uint32_t boxes = 0;
    for (uint64_t groups = PresentApartGroups(); groups != 0; groups &= groups - 1)
        boxes += m_groupBoxes[std::countr_zero(groups)];
    return boxes;
}

float EmCollisionSweepAndPrune::ValueAboveAll(eSAPAxis axis) const
{
    const SAPEndPointArray& shared = m_endPoints[axis];
    bool any = shared.Size() != 0;
    float highest = any ? shared[shared.Size() - 1].m_fValue : 0.0f;
    for (uint64_t groups = PresentApartGroups(); groups != 0; groups &= groups - 1) {
        const SAPGroupEndPoints& points = m_groupEndPoints[std::countr_zero(groups)][axis];
        if (points.Size() == 0)
            continue;
        highest = any ? std::max(highest, points.Highest()) : points.Highest();
        any = true;
    }
    return any ? highest + 1.0f : 0.0f;
}

uint32_t EmCollisionSweepAndPrune::AddObject(const EmAABB* box, EmSAPObject* object)
{
    uint32_t handle;
    if (!m_boxesUsed.IsEmpty()) {
        handle = m_boxesUsed.Pop();
    } else {
        handle = m_boxes.PushBack(SAPBox{});
        m_boxKeys.PushBack(SAPBoxKeys{});
    }
    const uint32_t group = PairGroupOf(object);
    SAPBox& added = m_boxes[handle];
    added.m_pUserData = object;
    added.m_bInUse = true;
    added.m_uPairGroup = group;
    added.m_bApart = (m_apartGroups & Bit(group)) != 0;
    // Each end point lies above every other, the maximum above the minimum.
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        const SAPKey min{ValueAboveAll(axis), ++m_iUpStamp};
        const SAPKey max{min.m_fValue + 1.0f, ++m_iUpStamp};
        m_boxKeys[handle].SetKey(false, k, min);
        m_boxKeys[handle].SetKey(true, k, max);
        if (added.m_bApart) {
            added.m_pMin[k] = m_groupEndPoints[group][k].AppendAboveAll(handle, false, min);
            added.m_pMax[k] = m_groupEndPoints[group][k].AppendAboveAll(handle, true, max);
        } else {
            added.m_pMin[k] = m_endPoints[k].Append(handle, false, min.m_fValue);
            added.m_pMax[k] = m_endPoints[k].Append(handle, true, max.m_fValue);
        }
    }
    if (m_groupBoxes[group]++ == 0)
        m_presentGroups |= Bit(group);
    EmAABB zero;
    zero.m_WorldMin = KoVector3(0.0f, 0.0f, 0.0f);
    zero.m_WorldMax = KoVector3(0.0f, 0.0f, 0.0f);
    UpdateObject(box != nullptr ? *box : zero, handle);
    return handle;
}

void EmCollisionSweepAndPrune::UpdateObject(const EmAABB& box, uint32_t handle)
{
    if (!IsInUse(handle) || !IsPlacable(box))
        return;
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        MoveEndPoint(axis, handle, false, Component(box.m_WorldMin, axis));
        MoveEndPoint(axis, handle, true, Component(box.m_WorldMax, axis));
    }
}

// Each end point climbs above all others and is dropped: the maximum first,
// then the minimum, which passes the maxima of every box still paired with
// this one and so removes every pair (including any the maximum re-added).
void EmCollisionSweepAndPrune::RemoveObject(uint32_t handle)
{
    if (!IsInUse(handle))
        return;
    m_boxesUsed.Push(handle);
    constexpr float kAboveAll = std::numeric_limits<float>::infinity();
    SAPBox& removed = m_boxes[handle];
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        for (const bool isMax : {true, false}) {
            MoveEndPoint(axis, handle, isMax, kAboveAll);
            if (removed.m_bApart)
                m_groupEndPoints[removed.m_uPairGroup][k].Remove(removed.Position(isMax, k), m_boxes.begin(), axis);
            else
                m_endPoints[k].DropLast();
        }
    }
    removed.m_bInUse = false;
    if (--m_groupBoxes[removed.m_uPairGroup] == 0)
        m_presentGroups &= ~Bit(removed.m_uPairGroup);
}

// The walk goes through the end points of every array in key order, as
// through one array. Groups kept apart that are not collision objects add
// nothing, and have nothing to remove from a table that starts empty.
void EmCollisionSweepAndPrune::GetIndividualPairs(EmCollisionPairManager& out, const EmAABB& query, unsigned)
{
    float queryMin[eSAP_NUM_AXES];
    float queryMax[eSAP_NUM_AXES];
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        queryMin[k] = Component(query.m_WorldMin, static_cast<eSAPAxis>(k));
        queryMax[k] = Component(query.m_WorldMax, static_cast<eSAPAxis>(k));
    }
    // On Y and Z, the first end point at or above the query's maximum.
    SAPKey firstAtMax[eSAP_NUM_AXES];
    bool anyAtMax[eSAP_NUM_AXES] = {};
    auto consider = [&](uint32_t k, const SAPKey& key) {
        if (!anyAtMax[k] || key < firstAtMax[k])
            firstAtMax[k] = key;
        anyAtMax[k] = true;
    };
    for (uint32_t k = eSAP_YAxis; k <= eSAP_ZAxis; ++k) {
        const SAPEndPointArray& shared = m_endPoints[k];
        const uint32_t at = shared.LowerBound(queryMax[k]);
        if (at < shared.Size())
            consider(k, SAPKey{shared[at].m_fValue, m_boxKeys[shared[at].GetIndex()].m_iStamp[shared[at].IsMax()][k]});
        for (uint64_t groups = PresentApartGroups(); groups != 0; groups &= groups - 1) {
            SAPGroupEndPoints& points = m_groupEndPoints[std::countr_zero(groups)][k];
            points.Sort(m_boxes.begin(), static_cast<eSAPAxis>(k));
            const uint32_t found = points.LowerBound(queryMax[k]);
            if (found < points.Size())
                consider(k, points[found].Key());
        }
    }
    auto overlapsYZ = [&](const SAPBoxKeys& keys) {
        for (uint32_t k = eSAP_YAxis; k <= eSAP_ZAxis; ++k)
            if (keys.m_fValue[1][k] < queryMin[k] || (anyAtMax[k] && firstAtMax[k] < keys.Key(false, k)))
                return false;
        return true;
    };
    auto collidable = [&](uint32_t index) {
        const SAPBox& box = m_boxes[index];
        return overlapsYZ(m_boxKeys[index]) && box.m_pUserData != nullptr &&
               box.m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject);
    };
    // Boxes that begin and end below the query's X range are added by their
    // minimum and removed again by their maximum. Only a minimum adds, so
    // when the table starts empty and every index has an id of its own, a
    // maximum has a pair to remove only if its box is collidable.
    const bool onlyOwnPairs = out.GetNumPairs() == 0 && m_boxes.Size() <= kQueryId;
    m_passing.Start(true);
    const SAPEndPointArray& xs = m_endPoints[eSAP_XAxis];
    m_passing.AddSharedRun(xs.Data(), m_boxKeys.begin(), eSAP_XAxis, 0, xs.LowerBound(queryMax[eSAP_XAxis]));
    for (uint64_t groups = PresentApartGroups(); groups != 0; groups &= groups - 1) {
        const uint32_t group = std::countr_zero(groups);
        if (onlyOwnPairs && (m_pairGroupKeys[group].m_uSAPType & EmSAPObject::kSAPCollisionObject) == 0)
            continue;
        SAPGroupEndPoints& points = m_groupEndPoints[group][eSAP_XAxis];
        points.Sort(m_boxes.begin(), eSAP_XAxis);
        m_passing.AddRun(points.Data(), 0, points.LowerBound(queryMax[eSAP_XAxis]));
    }
    SAPEndPoint point;
    while (m_passing.Take(point)) {
        const uint32_t index = point.GetIndex();
        const bool below = point.m_fValue < queryMin[eSAP_XAxis];
        if (!below || !point.IsMax()) {
            if (collidable(index))
                out.AddPair(kQueryId, static_cast<uint16_t>(index), nullptr, m_boxes[index].m_pUserData, nullptr);
        } else if (!onlyOwnPairs || collidable(index)) {
            out.RemovePair(static_cast<uint16_t>(index), kQueryId, nullptr);
        }
    }
}
