#include "collision/world/EmCollisionSweepAndPrune.h"

#include <algorithm>
#include <cmath>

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

void Keep(SAPBox& box, const EmAABB& bounds)
{
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k)
        box.KeepParked(k, Component(bounds.m_WorldMin, static_cast<eSAPAxis>(k)),
                       Component(bounds.m_WorldMax, static_cast<eSAPAxis>(k)));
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

uint32_t SAPEndPointArray::AppendAboveAll(uint32_t index, bool isMax)
{
    const float above = ValueAboveAll();
    AppendUnsorted(index, isMax, above);
    return Size() - 1;
}

void SAPEndPointArray::AppendUnsorted(uint32_t index, bool isMax, float value)
{
    if (m_data.Size() == m_data.Capacity())
        Reserve(m_data.Capacity() == 0 ? kFirstEndPointCapacity : m_data.Capacity() * 2);
    m_data.PushBack(SAPEndPoint::Make(index, isMax, value));
}

// The appended end points are sorted among themselves, then each is carried
// down past the end points above its value.
void SAPEndPointArray::SortTailIn(uint32_t firstAppended)
{
    SAPEndPoint* points = m_data.begin();
    std::sort(points + firstAppended, m_data.end(), [](const SAPEndPoint& a, const SAPEndPoint& b) {
        return a.m_fValue < b.m_fValue || (a.m_fValue == b.m_fValue && a.m_uIndexAndMax < b.m_uIndexAndMax);
    });
    for (uint32_t next = firstAppended; next < m_data.Size(); ++next) {
        const SAPEndPoint moving = points[next];
        uint32_t position = next;
        for (; position > 0 && points[position - 1].m_fValue > moving.m_fValue; --position)
            points[position] = points[position - 1];
        points[position] = moving;
    }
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
// each other are no pair, nor are boxes that may never pair. Each end point passed shifts one place towards
// where the moving one was, so the moving end point and its recorded
// position are written once, at the end (the overlap test reads only the
// other axes).
template <bool kUp>
void SAPEndPointArray::Sort(uint32_t position, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                            EmCollisionSAPPairAddInterface* iface)
{
    SAPBox* boxes = sap.m_boxes.begin();
    SAPEndPoint* points = m_data.begin();
    const uint32_t last = kUp ? m_data.Size() - 1 : 0;
    const SAPEndPoint moving = points[position];
    const uint32_t a = moving.GetIndex();
    const bool movingMax = moving.IsMax();
    const bool gains = movingMax == kUp;
    while (position != last) {
        const uint32_t neighbourPosition = kUp ? position + 1 : position - 1;
        const SAPEndPoint neighbour = points[neighbourPosition];
        if (kUp ? moving.m_fValue < neighbour.m_fValue : moving.m_fValue > neighbour.m_fValue)
            break;
        const uint32_t b = neighbour.GetIndex();
        const bool passedMax = neighbour.IsMax();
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
}

EmCollisionSweepAndPrune::EmCollisionSweepAndPrune(EmCollisionSAPPairAddInterface* iface)
    : m_pPairAddInterface(iface != nullptr ? iface : &m_defaultAddInterface)
{
    m_pPairAddInterface->m_pPairManager = &m_pairManager;
    m_boxes.Reserve(kReservedBoxes);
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
    m_pairGroupMasks[added] = uint64_t{1} << kAnyPairGroup;
    for (uint32_t group = kAnyPairGroup + 1; group <= added; ++group) {
        if (m_pPairAddInterface->MayPair(key, m_pairGroupKeys[group])) {
            m_pairGroupMasks[added] |= uint64_t{1} << group;
            m_pairGroupMasks[group] |= uint64_t{1} << added;
        }
    }
    return added;
}

bool EmCollisionSweepAndPrune::IsInUse(uint32_t handle) const
{
    const bool inUse = handle < m_boxes.Size() && m_boxes[handle].m_bInUse;
    KART_ASSERT(inUse);
    return inUse;
}

// Inline: most calls find the end point where it was and sort nothing.
inline void EmCollisionSweepAndPrune::MoveEndPoint(eSAPAxis axis, uint32_t position, float value)
{
    SAPEndPointArray& points = m_endPoints[axis];
    const float old = points[position].m_fValue;
    points[position].m_fValue = value;
    if (value < old)
        points.SortDown(position, *this, axis, m_pPairAddInterface);
    else if (value > old)
        points.SortUp(position, *this, axis, m_pPairAddInterface);
}

uint32_t EmCollisionSweepAndPrune::AddObject(const EmAABB* box, EmSAPObject* object)
{
    uint32_t handle;
    if (!m_boxesUsed.IsEmpty())
        handle = m_boxesUsed.Pop();
    else
        handle = m_boxes.PushBack(SAPBox{});
    SAPBox& added = m_boxes[handle];
    added.m_pUserData = object;
    added.m_bInUse = true;
    added.m_bParked = false;
    added.m_uPairGroup = PairGroupOf(object);
    EnterGroup(added.m_uPairGroup);
    EmAABB zero;
    zero.m_WorldMin = KoVector3(0.0f, 0.0f, 0.0f);
    zero.m_WorldMax = KoVector3(0.0f, 0.0f, 0.0f);
    const EmAABB& bounds = box != nullptr ? *box : zero;
    if ((m_parkedGroups & Bit(added.m_uPairGroup)) != 0) {
        added.m_bParked = true;
        ++m_uNumParkedBoxes;
        Keep(added, IsPlacable(bounds) ? bounds : zero);
        return handle;
    }
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        added.m_pMin[k] = m_endPoints[k].AppendAboveAll(handle, false);
        added.m_pMax[k] = m_endPoints[k].AppendAboveAll(handle, true);
    }
    UpdateObject(bounds, handle);
    return handle;
}

void EmCollisionSweepAndPrune::UpdateObject(const EmAABB& box, uint32_t handle)
{
    if (!IsInUse(handle) || !IsPlacable(box))
        return;
    if (m_boxes[handle].m_bParked) {
        Keep(m_boxes[handle], box);
        return;
    }
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        MoveEndPoint(axis, m_boxes[handle].m_pMin[k], Component(box.m_WorldMin, axis));
        MoveEndPoint(axis, m_boxes[handle].m_pMax[k], Component(box.m_WorldMax, axis));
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
    SAPBox& removed = m_boxes[handle];
    if (removed.m_bParked) {
        --m_uNumParkedBoxes;
    } else {
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            const auto axis = static_cast<eSAPAxis>(k);
            SAPEndPointArray& points = m_endPoints[k];
            MoveEndPoint(axis, removed.m_pMax[k], points.ValueAboveAll());
            points.DropLast();
            MoveEndPoint(axis, removed.m_pMin[k], points.ValueAboveAll());
            points.DropLast();
        }
    }
    removed.m_bInUse = false;
    removed.m_bParked = false;
    LeaveGroup(removed.m_uPairGroup);
}

void EmCollisionSweepAndPrune::EnterGroup(uint32_t group)
{
    if (m_groupBoxes[group]++ != 0)
        return;
    m_presentGroups |= Bit(group);
    for (uint32_t other = 0; other < m_uNumPairGroups; ++other)
        if ((m_parkedGroups & Bit(other)) != 0 && IsLive(other))
            Unpark(other);
    if (!IsLive(group))
        m_parkedGroups |= Bit(group);
}

void EmCollisionSweepAndPrune::LeaveGroup(uint32_t group)
{
    if (--m_groupBoxes[group] != 0)
        return;
    m_presentGroups &= ~Bit(group);
    m_parkedGroups &= ~Bit(group);
    for (uint32_t other = 0; other < m_uNumPairGroups; ++other)
        if ((m_presentGroups & ~m_parkedGroups & Bit(other)) != 0 && !IsLive(other))
            Park(other);
}

// No box present may pair with the group's boxes, so they have no pairs to
// lose.
void EmCollisionSweepAndPrune::Park(uint32_t group)
{
    for (SAPBox& box : m_boxes) {
        if (!box.m_bInUse || box.m_uPairGroup != group)
            continue;
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k)
            box.KeepParked(k, m_endPoints[k][box.m_pMin[k]].m_fValue, m_endPoints[k][box.m_pMax[k]].m_fValue);
        box.m_bParked = true;
        ++m_uNumParkedBoxes;
    }
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        m_endPoints[k].DropWhere([&](uint32_t index) { return m_boxes[index].m_uPairGroup == group; });
        RecordPositions(static_cast<eSAPAxis>(k));
    }
    m_parkedGroups |= Bit(group);
}

// Called before the box that the group may pair with enters, so nothing in
// the arrays may pair with the group's boxes yet and where they fall among
// equal values is free.
void EmCollisionSweepAndPrune::Unpark(uint32_t group)
{
    uint32_t firstAppended[eSAP_NUM_AXES];
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k)
        firstAppended[k] = m_endPoints[k].Size();
    for (uint32_t index = 0; index < m_boxes.Size(); ++index) {
        SAPBox& box = m_boxes[index];
        if (!box.m_bInUse || box.m_uPairGroup != group)
            continue;
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            m_endPoints[k].AppendUnsorted(index, false, box.ParkedMin(k));
            m_endPoints[k].AppendUnsorted(index, true, box.ParkedMax(k));
        }
        box.m_bParked = false;
        --m_uNumParkedBoxes;
    }
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        m_endPoints[k].SortTailIn(firstAppended[k]);
        RecordPositions(static_cast<eSAPAxis>(k));
    }
    m_parkedGroups &= ~Bit(group);
}

void EmCollisionSweepAndPrune::RecordPositions(eSAPAxis axis)
{
    const SAPEndPointArray& points = m_endPoints[axis];
    for (uint32_t position = 0; position < points.Size(); ++position) {
        SAPBox& box = m_boxes[points[position].GetIndex()];
        (points[position].IsMax() ? box.m_pMax : box.m_pMin)[axis] = position;
    }
}

void EmCollisionSweepAndPrune::GetIndividualPairs(EmCollisionPairManager& out, const EmAABB& query, unsigned)
{
    uint32_t lbMin[eSAP_NUM_AXES];
    uint32_t lbMax[eSAP_NUM_AXES];
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        lbMin[k] = m_endPoints[k].LowerBound(Component(query.m_WorldMin, static_cast<eSAPAxis>(k)));
        lbMax[k] = m_endPoints[k].LowerBound(Component(query.m_WorldMax, static_cast<eSAPAxis>(k)));
    }
    auto overlapsYZ = [&](const SAPBox& box) {
        for (uint32_t k = eSAP_YAxis; k <= eSAP_ZAxis; ++k)
            if (box.m_pMax[k] < lbMin[k] || lbMax[k] < box.m_pMin[k])
                return false;
        return true;
    };
    auto collidable = [&](uint32_t index) {
        const SAPBox& box = m_boxes[index];
        return overlapsYZ(box) && box.m_pUserData != nullptr &&
               box.m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject);
    };
    auto addIfCollidable = [&](uint32_t index) {
        if (collidable(index))
            out.AddPair(kQueryId, static_cast<uint16_t>(index), nullptr, m_boxes[index].m_pUserData, nullptr);
    };
    // Boxes that begin and end below the query's X range are added by their
    // minimum and removed again by their maximum. Only a minimum adds, so
    // when the table starts empty and every index has an id of its own, a
    // maximum has a pair to remove only if its box is collidable.
    const bool onlyOwnPairs = out.GetNumPairs() == 0 && m_boxes.Size() <= kQueryId;
    const SAPEndPointArray& xs = m_endPoints[eSAP_XAxis];
    for (uint32_t position = 0; position < lbMin[eSAP_XAxis]; ++position) {
        const SAPEndPoint& point = xs[position];
        if (!point.IsMax())
            addIfCollidable(point.GetIndex());
        else if (!onlyOwnPairs || collidable(point.GetIndex()))
            out.RemovePair(static_cast<uint16_t>(point.GetIndex()), kQueryId, nullptr);
    }
    for (uint32_t position = lbMin[eSAP_XAxis]; position < lbMax[eSAP_XAxis]; ++position)
        addIfCollidable(xs[position].GetIndex());
    if (m_uNumParkedBoxes == 0)
        return;
    auto parkedOverlaps = [&](const SAPBox& box) {
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            const auto axis = static_cast<eSAPAxis>(k);
            if (box.ParkedMax(k) < Component(query.m_WorldMin, axis) ||
                Component(query.m_WorldMax, axis) < box.ParkedMin(k))
                return false;
        }
        return true;
    };
    for (uint32_t index = 0; index < m_boxes.Size(); ++index) {
        const SAPBox& box = m_boxes[index];
        if (box.m_bInUse && box.m_bParked && box.m_pUserData != nullptr &&
            box.m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject) && parkedOverlaps(box))
            out.AddPair(kQueryId, static_cast<uint16_t>(index), nullptr, box.m_pUserData, nullptr);
    }
}
