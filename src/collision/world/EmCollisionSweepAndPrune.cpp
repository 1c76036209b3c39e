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
constexpr float kAboveAll = std::numeric_limits<float>::infinity();

float Component(const KoVector3& v, eSAPAxis axis)
{
    return axis == eSAP_XAxis ? v.x : axis == eSAP_YAxis ? v.y : v.z;
}

// The two axes other than each: the overlap tests run for nearly every pair
// event, where a remainder by three costs more than the test.
constexpr uint32_t kOtherAxes[eSAP_NUM_AXES][2] = {{1, 2}, {2, 0}, {0, 1}};

uint64_t Bit(uint32_t group)
{
    return uint64_t{1} << group;
}

bool IsPlacable(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && lo <= hi; }

// Every box of a race moves every step: its axes are read as written, not
// looked up by number.
bool IsPlacable(const EmAABB& box)
{
    const KoVector3& lo = box.m_WorldMin;
    const KoVector3& hi = box.m_WorldMax;
    return IsPlacable(lo.x, hi.x) && IsPlacable(lo.y, hi.y) && IsPlacable(lo.z, hi.z);
}

// No object has the key no interface pairs.
SAPPairKey KeyOf(const EmSAPObject* object)
{
    if (object == nullptr)
        return SAPPairKey{0, 0, 0};
    return SAPPairKey{object->m_uSAPType, object->GetPairObjectType(), object->GetPairCollideTypes()};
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
    const SAPEndPoint* data = m_data.begin();
    uint32_t lo = 0;
    uint32_t hi = m_data.Size();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (data[mid].m_fValue < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Going up, a maximum passing a minimum starts an overlap and a minimum
// passing a maximum ends one; going down the roles swap. Equal values pass
// each other, so touching boxes overlap. A box's own end points passing
// each other are no pair, nor are boxes that may never pair. Keyed, the end
// points of the groups kept apart that lie between come in key order before
// each neighbour. Each end point passed shifts one place towards where the
// moving one was, so the moving end point and its recorded position are
// written once, at the end (the overlap test reads only the other axes).
template <bool kUp, bool kKeyed>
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
    const uint64_t movingMask = sap.m_pairGroupMasks[boxes[a].m_uPairGroup];
    [[maybe_unused]] SAPPassedEndPoints* apart = kKeyed ? &sap.m_pKeyed->m_passing : nullptr;
    [[maybe_unused]] const bool anyApart = kKeyed && !apart->IsEmpty();
    [[maybe_unused]] SAPEndPoint passed;
    while (position != last) {
        const uint32_t neighbourPosition = kUp ? position + 1 : position - 1;
        const SAPEndPoint neighbour = points[neighbourPosition];
        if (kUp ? moving.m_fValue < neighbour.m_fValue : moving.m_fValue > neighbour.m_fValue)
            break;
        const uint32_t b = neighbour.GetIndex();
        const bool passedMax = neighbour.IsMax();
        if constexpr (kKeyed) {
            if (anyApart) {
                const SAPKey limit{neighbour.m_fValue, sap.m_pKeyed->m_boxKeys[b].m_iStamp[passedMax][axis]};
                while (apart->TakeBefore(limit, passed))
                    sap.Pass(axis, a, movingMax, gains, passed);
            }
        }
        // One test, seldom passed, for both the kinds and the groups: most
        // end points passed are of the moving one's kind or of boxes it never
        // pairs with, in no order a branch could predict.
        const uint64_t opposite = (neighbour.m_uIndexAndMax ^ moving.m_uIndexAndMax) & 1u;
        if ((opposite & movingMask >> boxes[b].m_uPairGroup) != 0 && a != b && sap.MayPair(boxes[a], boxes[b])) {
            if (!gains)
                iface->RemovePair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
            else if (sap.OverlapOnOtherAxes(boxes[a], boxes[b], axis))
                iface->AddPair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
        }
        boxes[b].Position(passedMax, axis) = position;
        points[position] = neighbour;
        position = neighbourPosition;
    }
    points[position] = moving;
    boxes[a].Position(movingMax, axis) = position;
    if constexpr (kKeyed)
        while (anyApart && apart->Take(passed))
            sap.Pass(axis, a, movingMax, gains, passed);
}

// The minimum, sorted first, passes a run of end points (and its own maximum
// where that stands in its way); the maximum then passes the same run and the
// minimum, whose value it now shares. So the run shifts two places in one
// walk, and each end point of it makes an event with the minimum (a maximum
// passed) or with the maximum (a minimum passed), never both. The minimum's
// events are reported in the walk and the maximum's in a second walk over the
// shifted run, in the order the two sorts report them. The pair ends as two
// sorts leave it: the maximum above after a move up, below after a move down.
template <bool kUp>
void SAPEndPointArray::SortSideBySide(uint32_t lower, float value, EmCollisionSweepAndPrune& sap, eSAPAxis axis,
                                      EmCollisionSAPPairAddInterface* iface)
{
    SAPBox* boxes = sap.m_boxes.begin();
    SAPEndPoint* points = m_data.begin();
    const uint32_t a = points[lower].GetIndex();
    const uint64_t movingMask = sap.m_pairGroupMasks[boxes[a].m_uPairGroup];
    // The run's first position and the walk's bound.
    const uint32_t first = kUp ? lower + 2 : lower - 1;
    const uint32_t end = kUp ? m_data.Size() : ~0u;
    auto report = [&](uint32_t b, bool gains) {
        if (!gains)
            iface->RemovePair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
        else if (sap.OverlapOnOtherAxes(boxes[a], boxes[b], axis))
            iface->AddPair(a, b, boxes[a].m_pUserData, boxes[b].m_pUserData);
    };
    bool maximumMeets = false;
    uint32_t position = kUp || lower != 0 ? first : end;
    for (; position != end; position = kUp ? position + 1 : position - 1) {
        const SAPEndPoint passed = points[position];
        if (kUp ? value < passed.m_fValue : value > passed.m_fValue)
            break;
        const uint32_t b = passed.GetIndex();
        if ((movingMask >> boxes[b].m_uPairGroup & 1u) != 0) {
            if (!passed.IsMax())
                maximumMeets = true;
            else if (sap.MayPair(boxes[a], boxes[b]))
                report(b, !kUp);
        }
        const uint32_t to = kUp ? position - 2 : position + 2;
        boxes[b].Position(passed.IsMax(), axis) = to;
        points[to] = passed;
    }
    // The two places the run left free, nearest the walk's end.
    const uint32_t freed = kUp ? position - 2 : position + 1;
    const uint32_t minimum = kUp ? freed : freed + 1;
    const uint32_t maximum = kUp ? freed + 1 : freed;
    points[minimum] = SAPEndPoint::Make(a, false, value);
    points[maximum] = SAPEndPoint::Make(a, true, value);
    boxes[a].Position(false, axis) = minimum;
    boxes[a].Position(true, axis) = maximum;
    if (!maximumMeets)
        return;
    const uint32_t shiftedFirst = kUp ? lower : lower + 1;
    const uint32_t shiftedEnd = kUp ? freed : freed + 1;
    for (uint32_t at = shiftedFirst; at != shiftedEnd; at = kUp ? at + 1 : at - 1) {
        const SAPEndPoint passed = points[at];
        const uint32_t b = passed.GetIndex();
        if (!passed.IsMax() && (movingMask >> boxes[b].m_uPairGroup & 1u) != 0 && sap.MayPair(boxes[a], boxes[b]))
            report(b, kUp);
    }
}

EmCollisionSweepAndPrune::EmCollisionSweepAndPrune(EmCollisionSAPPairAddInterface* iface, SAPApartLimits limits)
    : m_pPairAddInterface(iface != nullptr ? iface : &m_defaultAddInterface), m_limits(limits)
{
    KART_ASSERT(limits.m_uBackBelow <= limits.m_uApartFrom);
    m_pPairAddInterface->m_pPairManager = &m_pairManager;
    m_boxes.Reserve(kReservedBoxes);
    m_boxesUsed.Reserve(kReservedFreeIndices);
    m_pairManager.GrowTo(kReservedPairs);
    for (SAPEndPointArray& axis : m_endPoints)
        axis.Reserve(kReservedEndPoints);
}

EmCollisionSweepAndPrune::~EmCollisionSweepAndPrune() = default;

bool EmCollisionSweepAndPrune::OverlapOnOtherAxes(const SAPBox& boxA, const SAPBox& boxB, eSAPAxis axis)
{
    for (const uint32_t k : kOtherAxes[axis]) {
        if (boxA.Max(k) < boxB.Min(k) || boxB.Max(k) < boxA.Min(k))
            return false;
    }
    return true;
}

bool EmCollisionSweepAndPrune::OverlapByKeys(uint32_t a, uint32_t b, eSAPAxis axis) const
{
    const SAPBoxKeys& keysA = m_pKeyed->m_boxKeys[a];
    const SAPBoxKeys& keysB = m_pKeyed->m_boxKeys[b];
    for (const uint32_t k : kOtherAxes[axis]) {
        if (keysA.Key(true, k) < keysB.Key(false, k) || keysB.Key(true, k) < keysA.Key(false, k))
            return false;
    }
    return true;
}

uint32_t EmCollisionSweepAndPrune::PairGroupOf(const EmSAPObject* object)
{
    if (object == nullptr)
        return kAnyPairGroup;
    const SAPPairKey key = KeyOf(object);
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
    return added;
}

bool EmCollisionSweepAndPrune::KeysMayPair(const SAPBox& boxA, const SAPBox& boxB) const
{
    return m_pPairAddInterface->MayPair(KeyOf(boxA.m_pUserData), KeyOf(boxB.m_pUserData));
}

bool EmCollisionSweepAndPrune::IsInUse(uint32_t handle) const
{
    const bool inUse = handle < m_boxes.Size() && m_boxes.begin()[handle].m_bInUse;
    KART_ASSERT(inUse);
    return inUse;
}

float EmCollisionSweepAndPrune::ValueOf(uint32_t handle, bool isMax, eSAPAxis axis) const
{
    const SAPBox& box = m_boxes[handle];
    const uint32_t position = box.Position(isMax, axis);
    if (box.m_bApart)
        return m_pKeyed->m_groupEndPoints[box.m_uPairGroup][axis][position].m_point.m_fValue;
    return m_endPoints[axis][position].m_fValue;
}

SAPKey EmCollisionSweepAndPrune::SharedKey(eSAPAxis axis, uint32_t position) const
{
    const SAPEndPoint& point = m_endPoints[axis][position];
    return SAPKey{point.m_fValue, m_pKeyed->m_boxKeys[point.GetIndex()].m_iStamp[point.IsMax()][axis]};
}

// By value first, which reads only the array; stamps are read only among
// end points of the key's own value.
uint32_t EmCollisionSweepAndPrune::SharedUpperBound(eSAPAxis axis, const SAPKey& key) const
{
    const SAPEndPointArray& points = m_endPoints[axis];
    uint32_t position = points.LowerBound(key.m_fValue);
    while (position < points.Size() && points[position].m_fValue == key.m_fValue && !(key < SharedKey(axis, position)))
        ++position;
    return position;
}

void EmCollisionSweepAndPrune::StartPassing(eSAPAxis axis, uint32_t handle, const SAPKey& from, const SAPKey& to)
{
    const SAPBox& box = m_boxes[handle];
    const bool up = from < to;
    const SAPKey& lo = up ? from : to;
    const SAPKey& hi = up ? to : from;
    const uint64_t mayPair = m_pairGroupMasks[box.m_uPairGroup] & m_presentGroups;
    for (uint64_t groups = mayPair & m_apartGroups & ~Bit(box.m_uPairGroup); groups != 0; groups &= groups - 1) {
        SAPGroupEndPoints& points = m_pKeyed->m_groupEndPoints[std::countr_zero(groups)][axis];
        points.Sort(m_boxes.begin(), axis);
        m_pKeyed->m_passing.AddRun(points.Data(), points.UpperBound(lo), points.UpperBound(hi));
    }
    if (!box.m_bApart || (mayPair & ~m_apartGroups) == 0)
        return;
    // Most moves pass no shared end point: one search tells.
    const SAPEndPointArray& shared = m_endPoints[axis];
    const uint32_t first = SharedUpperBound(axis, lo);
    if (first < shared.Size() && shared[first].m_fValue <= hi.m_fValue)
        m_pKeyed->m_passing.AddSharedRun(shared.Data(), m_pKeyed->m_boxKeys.begin(), axis, first,
                                         SharedUpperBound(axis, hi));
}

// A box kept apart rewrites its own entry and meets the others' end points
// from the runs alone.
void EmCollisionSweepAndPrune::MoveApart(eSAPAxis axis, uint32_t handle, bool isMax, const SAPKey& from,
                                         const SAPKey& to)
{
    const SAPBox& box = m_boxes[handle];
    StartPassing(axis, handle, from, to);
    m_pKeyed->m_groupEndPoints[box.m_uPairGroup][axis].Set(box.Position(isMax, axis), to);
    const bool up = from < to;
    SAPEndPoint passed;
    while (m_pKeyed->m_passing.Take(passed))
        Pass(axis, handle, isMax, isMax == up, passed);
}

// Inline: most calls find the end point where it was, or still short of its
// neighbour, and sort nothing.
inline void EmCollisionSweepAndPrune::MoveEndPoint(eSAPAxis axis, uint32_t position, float value)
{
    SAPEndPointArray& points = m_endPoints[axis];
    SAPEndPoint* data = points.Data();
    const float old = data[position].m_fValue;
    data[position].m_fValue = value;
    if (value < old) {
        if (position != 0 && !(value > data[position - 1].m_fValue))
            points.Sort<false, false>(position, *this, axis, m_pPairAddInterface);
    } else if (value > old) {
        if (position + 1 != points.Size() && !(value < data[position + 1].m_fValue))
            points.Sort<true, false>(position, *this, axis, m_pPairAddInterface);
    }
}

// Only two end points side by side pass the same run: with any end point
// between them (of the same value), or with either staying put, the two sorts
// pass different ones.
bool EmCollisionSweepAndPrune::MoveSideBySide(eSAPAxis axis, uint32_t handle, float value)
{
    const SAPBox& box = m_boxes.begin()[handle];
    const uint32_t lower = std::min(box.Min(axis), box.Max(axis));
    if (std::max(box.Min(axis), box.Max(axis)) != lower + 1)
        return false;
    SAPEndPointArray& points = m_endPoints[axis];
    const float one = points.Data()[lower].m_fValue;
    const float other = points.Data()[lower + 1].m_fValue;
    if (value > one && value > other)
        points.SortSideBySide<true>(lower, value, *this, axis, m_pPairAddInterface);
    else if (value < one && value < other)
        points.SortSideBySide<false>(lower, value, *this, axis, m_pPairAddInterface);
    else
        return false;
    return true;
}

// A move up ends above the equal values, a move down below them, so its
// stamp is the newest of its direction.
void EmCollisionSweepAndPrune::MoveKeyed(eSAPAxis axis, uint32_t handle, bool isMax, float value)
{
    SAPBoxKeys& keys = m_pKeyed->m_boxKeys.begin()[handle];
    const float old = keys.m_fValue[isMax][axis];
    const bool up = value > old;
    if (!up && !(value < old))
        return;
    const SAPKey from = keys.Key(isMax, axis);
    const SAPKey to{value, up ? ++m_pKeyed->m_iUpStamp : --m_pKeyed->m_iDownStamp};
    keys.SetKey(isMax, axis, to);
    m_pKeyed->m_passing.Start(up);
    SAPBox& box = m_boxes.begin()[handle];
    if (box.m_bApart) {
        MoveApart(axis, handle, isMax, from, to);
        return;
    }
    if ((m_pairGroupMasks[box.m_uPairGroup] & m_apartGroups) != 0)
        StartPassing(axis, handle, from, to);
    SAPEndPointArray& points = m_endPoints[axis];
    const uint32_t position = box.Position(isMax, axis);
    points[position].m_fValue = value;
    if (up)
        points.Sort<true, true>(position, *this, axis, m_pPairAddInterface);
    else
        points.Sort<false, true>(position, *this, axis, m_pPairAddInterface);
}

uint32_t EmCollisionSweepAndPrune::GetNumBoxesApart() const
{
    uint32_t boxes = 0;
    for (uint64_t groups = m_apartGroups; groups != 0; groups &= groups - 1)
        boxes += m_groupBoxes[std::countr_zero(groups)];
    return boxes;
}

// Keyed, the new end points take keys above every other (infinity and the
// newest stamps, the minimum below the maximum), as the values above all
// of the shared arrays would place them.
uint32_t EmCollisionSweepAndPrune::AddObject(const EmAABB* box, EmSAPObject* object)
{
    uint32_t handle;
    if (!m_boxesUsed.IsEmpty())
        handle = m_boxesUsed.Pop();
    else
        handle = m_boxes.PushBack(SAPBox{});
    const uint32_t group = PairGroupOf(object);
    SAPBox& added = m_boxes[handle];
    added.m_pUserData = object;
    added.m_bInUse = true;
    added.m_uPairGroup = group;
    added.m_bApart = (m_apartGroups & Bit(group)) != 0;
    if (!IsKeyed()) {
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            added.Position(false, k) = m_endPoints[k].AppendAboveAll(handle, false);
            added.Position(true, k) = m_endPoints[k].AppendAboveAll(handle, true);
        }
    } else {
        while (m_pKeyed->m_boxKeys.Size() <= handle)
            m_pKeyed->m_boxKeys.PushBack(SAPBoxKeys{});
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            for (const bool isMax : {false, true}) {
                const SAPKey key{kAboveAll, ++m_pKeyed->m_iUpStamp};
                m_pKeyed->m_boxKeys[handle].SetKey(isMax, k, key);
                added.Position(isMax, k) = added.m_bApart ? m_pKeyed->m_groupEndPoints[group][k].Append(handle, isMax, key)
                                                          : m_endPoints[k].Append(handle, isMax, key.m_fValue);
            }
        }
    }
    if (m_groupBoxes[group]++ == 0)
        m_presentGroups |= Bit(group);
    EmAABB zero;
    zero.m_WorldMin = KoVector3(0.0f, 0.0f, 0.0f);
    zero.m_WorldMax = KoVector3(0.0f, 0.0f, 0.0f);
    UpdateObject(box != nullptr ? *box : zero, handle);
    const bool selfless = (m_pairGroupMasks[group] & Bit(group)) == 0;
    if (selfless && !added.m_bApart && m_groupBoxes[group] >= m_limits.m_uApartFrom)
        SetApart(group);
    return handle;
}

void EmCollisionSweepAndPrune::UpdateObject(const EmAABB& box, uint32_t handle)
{
    if (!IsInUse(handle) || !IsPlacable(box))
        return;
    if (IsKeyed()) {
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            const auto axis = static_cast<eSAPAxis>(k);
            MoveKeyed(axis, handle, false, Component(box.m_WorldMin, axis));
            MoveKeyed(axis, handle, true, Component(box.m_WorldMax, axis));
        }
        return;
    }
    // A box's six end points lie far apart and are seldom still cached from
    // its last move: their loads start together rather than one per sort.
    // The handle is checked above and a box's positions are always in range,
    // so the moves below read boxes and end points unchecked.
    const SAPBox& moved = m_boxes.begin()[handle];
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        __builtin_prefetch(m_endPoints[k].Data() + moved.Min(k));
        __builtin_prefetch(m_endPoints[k].Data() + moved.Max(k));
    }
    const float mins[eSAP_NUM_AXES] = {box.m_WorldMin.x, box.m_WorldMin.y, box.m_WorldMin.z};
    const float maxs[eSAP_NUM_AXES] = {box.m_WorldMax.x, box.m_WorldMax.y, box.m_WorldMax.z};
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        if (mins[k] == maxs[k] && MoveSideBySide(axis, handle, mins[k]))
            continue;
        MoveEndPoint(axis, moved.Min(k), mins[k]);
        MoveEndPoint(axis, moved.Max(k), maxs[k]);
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
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        SAPEndPointArray& points = m_endPoints[k];
        for (const bool isMax : {true, false}) {
            if (!IsKeyed()) {
                MoveEndPoint(axis, removed.Position(isMax, k), points.ValueAboveAll());
                points.DropLast();
                continue;
            }
            MoveKeyed(axis, handle, isMax, kAboveAll);
            if (removed.m_bApart)
                m_pKeyed->m_groupEndPoints[removed.m_uPairGroup][k].Remove(removed.Position(isMax, k), m_boxes.begin(), axis);
            else
                points.DropLast();
        }
    }
    removed.m_bInUse = false;
    const uint32_t group = removed.m_uPairGroup;
    if (--m_groupBoxes[group] == 0)
        m_presentGroups &= ~Bit(group);
    if ((m_apartGroups & Bit(group)) != 0 && m_groupBoxes[group] < m_limits.m_uBackBelow)
        Rejoin(group);
}

void EmCollisionSweepAndPrune::KeyByPosition()
{
    m_pKeyed = std::make_unique<SAPKeyedState>();
    m_pKeyed->m_boxKeys.Reserve(m_boxes.Size());
    while (m_pKeyed->m_boxKeys.Size() < m_boxes.Size())
        m_pKeyed->m_boxKeys.PushBack(SAPBoxKeys{});
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const SAPEndPointArray& points = m_endPoints[k];
        for (uint32_t position = 0; position < points.Size(); ++position)
            m_pKeyed->m_boxKeys[points[position].GetIndex()].SetKey(points[position].IsMax(), k,
                                                          SAPKey{points[position].m_fValue, position});
    }
    m_pKeyed->m_iUpStamp = m_endPoints[eSAP_XAxis].Size();
    m_pKeyed->m_iDownStamp = 0;
}

void EmCollisionSweepAndPrune::MarkApart(uint32_t group, bool apart)
{
    for (SAPBox& box : m_boxes)
        if (box.m_bInUse && box.m_uPairGroup == group)
            box.m_bApart = apart;
    m_apartGroups = apart ? m_apartGroups | Bit(group) : m_apartGroups & ~Bit(group);
}

// The group's end points are taken out in the shared arrays' order, which is
// their key order, so its own arrays start sorted.
void EmCollisionSweepAndPrune::SetApart(uint32_t group)
{
    if (!IsKeyed())
        KeyByPosition();
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        SAPEndPointArray& shared = m_endPoints[k];
        SAPGroupEndPoints& own = m_pKeyed->m_groupEndPoints[group][k];
        uint32_t kept = 0;
        for (uint32_t position = 0; position < shared.Size(); ++position) {
            const SAPEndPoint point = shared[position];
            const uint32_t index = point.GetIndex();
            SAPBox& box = m_boxes[index];
            if (box.m_uPairGroup == group) {
                box.Position(point.IsMax(), k) = own.Append(index, point.IsMax(), m_pKeyed->m_boxKeys[index].Key(point.IsMax(), k));
            } else {
                shared[kept] = point;
                box.Position(point.IsMax(), k) = kept++;
            }
        }
        while (shared.Size() > kept)
            shared.DropLast();
    }
    MarkApart(group, true);
}

// The group's arrays and the shared ones are merged by key from the top
// down, so the end points below the group's lowest keep their positions.
void EmCollisionSweepAndPrune::Rejoin(uint32_t group)
{
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const auto axis = static_cast<eSAPAxis>(k);
        SAPEndPointArray& shared = m_endPoints[k];
        SAPGroupEndPoints& own = m_pKeyed->m_groupEndPoints[group][k];
        own.Sort(m_boxes.begin(), axis);
        uint32_t fromShared = shared.Size();
        for (uint32_t n = 0; n < own.Size(); ++n)
            shared.Append(0, false, 0.0f);
        uint32_t to = shared.Size();
        for (uint32_t fromOwn = own.Size(); fromOwn > 0;) {
            const bool takeShared = fromShared > 0 && own[fromOwn - 1].Key() < SharedKey(axis, fromShared - 1);
            const SAPEndPoint point = takeShared ? shared[--fromShared] : own[--fromOwn].m_point;
            shared[--to] = point;
            m_boxes[point.GetIndex()].Position(point.IsMax(), k) = to;
        }
    }
    for (SAPGroupEndPoints& own : m_pKeyed->m_groupEndPoints[group])
        own.Clear();
    MarkApart(group, false);
    if (!IsKeyed())
        m_pKeyed.reset();
}

// Keyed, the walk goes through the end points of every array in key order,
// as through one array. Groups kept apart that are not collision objects add
// nothing, and have nothing to remove from a table that starts empty.
void EmCollisionSweepAndPrune::GetIndividualPairs(EmCollisionPairManager& out, const EmAABB& query, unsigned)
{
    if (!IsKeyed()) {
        GetSharedPairs(out, query);
        return;
    }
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
        const auto axis = static_cast<eSAPAxis>(k);
        const uint32_t at = m_endPoints[k].LowerBound(queryMax[k]);
        if (at < m_endPoints[k].Size())
            consider(k, SharedKey(axis, at));
        for (uint64_t groups = m_apartGroups; groups != 0; groups &= groups - 1) {
            SAPGroupEndPoints& points = m_pKeyed->m_groupEndPoints[std::countr_zero(groups)][k];
            points.Sort(m_boxes.begin(), axis);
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
        return overlapsYZ(m_pKeyed->m_boxKeys[index]) && box.m_pUserData != nullptr &&
               box.m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject);
    };
    // As in the shared walk, a maximum has a pair to remove only if its box
    // is collidable when the table starts empty.
    const bool onlyOwnPairs = out.GetNumPairs() == 0 && m_boxes.Size() <= kQueryId;
    SAPPassedEndPoints& walk = m_pKeyed->m_passing;
    walk.Start(true);
    const SAPEndPointArray& xs = m_endPoints[eSAP_XAxis];
    walk.AddSharedRun(xs.Data(), m_pKeyed->m_boxKeys.begin(), eSAP_XAxis, 0, xs.LowerBound(queryMax[eSAP_XAxis]));
    for (uint64_t groups = m_apartGroups; groups != 0; groups &= groups - 1) {
        const uint32_t group = std::countr_zero(groups);
        if (onlyOwnPairs && (m_pairGroupKeys[group].m_uSAPType & EmSAPObject::kSAPCollisionObject) == 0)
            continue;
        SAPGroupEndPoints& points = m_pKeyed->m_groupEndPoints[group][eSAP_XAxis];
        points.Sort(m_boxes.begin(), eSAP_XAxis);
        walk.AddRun(points.Data(), 0, points.LowerBound(queryMax[eSAP_XAxis]));
    }
    SAPEndPoint point;
    while (walk.Take(point)) {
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

void EmCollisionSweepAndPrune::GetSharedPairs(EmCollisionPairManager& out, const EmAABB& query)
{
    uint32_t lbMin[eSAP_NUM_AXES] = {};
    uint32_t lbMax[eSAP_NUM_AXES] = {};
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        lbMin[k] = m_endPoints[k].LowerBound(Component(query.m_WorldMin, static_cast<eSAPAxis>(k)));
        lbMax[k] = m_endPoints[k].LowerBound(Component(query.m_WorldMax, static_cast<eSAPAxis>(k)));
    }
    auto overlapsYZ = [&](const SAPBox& box) {
        for (uint32_t k = eSAP_YAxis; k <= eSAP_ZAxis; ++k)
            if (box.Max(k) < lbMin[k] || lbMax[k] < box.Min(k))
                return false;
        return true;
    };
    // Every end point names a box in use, and the walks stay below the
    // searches' bounds: both are read unchecked.
    const SAPBox* boxes = m_boxes.begin();
    auto collidable = [&](uint32_t index) {
        const SAPBox& box = boxes[index];
        return overlapsYZ(box) && box.m_pUserData != nullptr &&
               box.m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject);
    };
    auto addIfCollidable = [&](uint32_t index) {
        if (collidable(index))
            out.AddPair(kQueryId, static_cast<uint16_t>(index), nullptr, boxes[index].m_pUserData, nullptr);
    };
    // Boxes that begin and end below the query's X range are added by their
    // minimum and removed again by their maximum. Only a minimum adds, so
    // when the table starts empty and every index has an id of its own, a
    // maximum has a pair to remove only if its box is collidable.
    const bool onlyOwnPairs = out.GetNumPairs() == 0 && m_boxes.Size() <= kQueryId;
    const SAPEndPoint* xs = m_endPoints[eSAP_XAxis].Data();
    for (uint32_t position = 0; position < lbMin[eSAP_XAxis]; ++position) {
        const SAPEndPoint& point = xs[position];
        if (!point.IsMax())
            addIfCollidable(point.GetIndex());
        else if (!onlyOwnPairs || collidable(point.GetIndex()))
            out.RemovePair(static_cast<uint16_t>(point.GetIndex()), kQueryId, nullptr);
    }
    for (uint32_t position = lbMin[eSAP_XAxis]; position < lbMax[eSAP_XAxis]; ++position)
        addIfCollidable(xs[position].GetIndex());
}
