/*
 * Moves a trigger's shape and event list between memory and the two file layouts, and hands the
 * events to a mover's callback. The derived shape tells through GetShapeRecord which members are
 * stored and how long its record is, so one reader and one writer serve the different shapes.
 * Sizing, writing and swapping walk the same event list, so the list must not change between
 * GetTriggerSize, Export and ExportSwapped. Events are freed here with delete unless
 * m_bDontDeleteEvents is set.
 */
#include "track/triggers/TriggerBase.h"

#include <cmath>
#include <cstddef>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/maths/KoMatrix33.h"
#include "track/nav/NavData.h"
#include "track/triggers/TriggerManager.h"

namespace {

// Compact record.
constexpr uint32_t kCompactFlags = 0;
constexpr uint32_t kCompactNumEvents = 4;
constexpr uint32_t kCompactNameHash = 8;
constexpr uint32_t kCompactRadius = 12;
constexpr uint32_t kCompactPosition = 16;
// The vectors follow the position's 16 bytes, and the events follow the vectors: a box's four end
// at 32 + 4 * 16 = 96.
constexpr uint32_t kCompactVectors = 32;
// Image record.
constexpr uint32_t kImageNumEvents = 4;
constexpr uint32_t kImageFlags = 8;
constexpr uint32_t kImageNameHash = 12;
constexpr uint32_t kImagePosition = 24;
constexpr uint32_t kImageVectors = 40;

constexpr uint32_t kVectorSize = 16;

KoVector3 LoadVector(const char* p) { return KoVector3(LoadBEFloat(p), LoadBEFloat(p + 4), LoadBEFloat(p + 8)); }

void StoreVector(char* p, const KoVector3& v)
{
    StoreBEFloat(p, v.x);
    StoreBEFloat(p + 4, v.y);
    StoreBEFloat(p + 8, v.z);
    // Written out because Export does not clear the buffer first; otherwise w would keep whatever
    // bytes were there.
    StoreBE32(p + 12, 0);
}

// x, y and z reversed; w stays.
void SwapVector(char* p)
{
    for (uint32_t i = 0; i < 3; ++i)
        SwapBE32InPlace(p + 4 * i);
}

// Needs p <= end: a negative difference would turn into a huge unsigned size and pass the length
// checks.
size_t Room(const char* p, const char* end) { return static_cast<size_t>(end - p); }

bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

TriggerBase::~TriggerBase()
{
    if (!m_bDontDeleteEvents)
        DeleteEvents();
}

void TriggerBase::DeleteEvents()
{
    while (m_pEvents != nullptr) {
        // The link has to be read before the event that holds it is deleted.
        TriggerEvent* next = m_pEvents->m_pNext;
        delete m_pEvents;
        m_pEvents = next;
    }
}

KoVector3 TriggerBase::Unit(const KoVector3& v)
{
    const float length = std::sqrt(v.DotProduct(v).v);
    // Written as a negated test so that a NaN length also gives zero. A component of 1e20 squares
    // past the float range, so its length is infinite and the result is zero too.
    if (!(length > 0.0f) || !std::isfinite(length))
        return KoVector3(0.0f, 0.0f, 0.0f);
    return KoVector3(v.x / length, v.y / length, v.z / length);
}

KoVector3 TriggerBase::RotateAboutPosition(const KoVector3& v, const KoMatrix33& rotation) const
{
    // The position is the pivot: a vector equal to it comes back unchanged.
    return (v - m_Position).MatrixMultiply(rotation) + m_Position;
}

// On false, dir and up are left untouched, so callers must test the result before using them.
bool TriggerBase::WaypointFrameAt(const KoVector3& position, KoVector3& dir, KoVector3& up)
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    const Viff::NavData::NavWaypoint* waypoint = nav != nullptr ? nav->FindClosestWaypoint(position) : nullptr;
    if (waypoint == nullptr)
        return false;
    dir = waypoint->m_vDir.Get();
    up = waypoint->m_vUp.Get();
    return true;
}

void TriggerBase::Create(const KoVector3*) {}

bool TriggerBase::Hit(const KoVector3&, const KoVector3&) { return false; }

void TriggerBase::Draw() {}

void TriggerBase::Move(float, float, float) {}

void TriggerBase::ReSize(float, float, float) {}

void TriggerBase::Rotate(const KoMatrix33*) {}

void TriggerBase::AddEvent(TriggerEvent* event)
{
    if (event == nullptr)
        return;
    // The event must not be in a list already: clearing its link would cut off the events behind
    // it.
    event->m_pNext = nullptr;
    // Walks the links rather than the events, so an empty list needs no case of its own: tail then
    // still points to m_pEvents.
    TriggerEvent** tail = &m_pEvents;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = event;
}

void TriggerBase::Fire(TriggerCallback callback, void* context)
{
    if (callback == nullptr)
        return;
    // The link is read after the callback returns, so a callback must not delete the event it is
    // given.
    for (TriggerEvent* e = m_pEvents; e != nullptr; e = e->m_pNext)
        callback(e, context, this);
}

uint32_t TriggerBase::CountEvents() const
{
    uint32_t count = 0;
    for (const TriggerEvent* e = m_pEvents; e != nullptr; e = e->m_pNext)
        ++count;
    return count;
}

uint32_t TriggerBase::GetTriggerSize()
{
    TriggerShapeRecord record;
    if (!GetShapeRecord(record) || !record.m_bWritten)
        return 0;
    uint32_t size = record.m_uCompactSize;
    // A box with a checkpoint and a message event needs 96 + 16 + 32 = 144 bytes.
    for (const TriggerEvent* e = m_pEvents; e != nullptr; e = e->m_pNext)
        size += e->m_ClassSize;
    return size;
}

char* TriggerBase::Export(char* p)
{
    TriggerShapeRecord record;
    if (!GetShapeRecord(record) || !record.m_bWritten)
        return p;
    StoreBE32(p + kCompactFlags, m_Flags);
    StoreBE32(p + kCompactNumEvents, CountEvents());
    StoreBE32(p + kCompactNameHash, m_NameHash);
    // The slot is part of the record for shapes without a radius too, so it is zeroed first and
    // overwritten only when there is one.
    StoreBE32(p + kCompactRadius, 0);
    if (record.m_pRadius != nullptr)
        StoreBEFloat(p + kCompactRadius, *record.m_pRadius);
    StoreVector(p + kCompactPosition, m_Position);
    for (uint32_t i = 0; i < record.m_uNumVectors; ++i)
        StoreVector(p + kCompactVectors + i * kVectorSize, *record.m_apVectors[i]);
    // Each event returns the position behind its own record, which is where the next one starts.
    char* at = p + record.m_uCompactSize;
    for (TriggerEvent* e = m_pEvents; e != nullptr; e = e->m_pNext)
        at = e->Export(at);
    return at;
}

char* TriggerBase::ExportSwapped(char* p)
{
    TriggerShapeRecord record;
    if (!GetShapeRecord(record) || !record.m_bWritten)
        return p;
    SwapBE32InPlace(p + kCompactFlags);
    SwapBE32InPlace(p + kCompactNumEvents);
    SwapBE32InPlace(p + kCompactNameHash);
    if (record.m_pRadius != nullptr)
        SwapBE32InPlace(p + kCompactRadius);
    SwapVector(p + kCompactPosition);
    for (uint32_t i = 0; i < record.m_uNumVectors; ++i)
        SwapVector(p + kCompactVectors + i * kVectorSize);
    // The walk follows the events in memory, not the count in the buffer, which is already
    // reversed by now.
    char* at = p + record.m_uCompactSize;
    for (TriggerEvent* e = m_pEvents; e != nullptr; e = e->m_pNext)
        at = e->ExportSwapped(at);
    return at;
}

const char* TriggerBase::Import(const char* p, const char* end, TriggerRecordLayout layout)
{
    TriggerShapeRecord record;
    // A shape without a record consumes nothing, so the caller gets its own position back.
    if (!GetShapeRecord(record))
        return p;
    const bool compact = layout == TriggerRecordLayout::kCompact;
    const uint32_t size = compact ? record.m_uCompactSize : record.m_uImageSize;
    // One check covers all the fixed loads below, as the record's size includes its vectors and
    // radius.
    if (Room(p, end) < size)
        return nullptr;

    const uint32_t flags = LoadBE32(p + (compact ? kCompactFlags : kImageFlags));
    const uint32_t numEvents = LoadBE32(p + (compact ? kCompactNumEvents : kImageNumEvents));
    // The stored kind bits are dropped: a wrong kind in the file would make GetKind disagree with
    // the object's class.
    m_Flags = (flags & ~kKindMask) | GetKind();
    m_NameHash = LoadBE32(p + (compact ? kCompactNameHash : kImageNameHash));
    m_Position = LoadVector(p + (compact ? kCompactPosition : kImagePosition));
    const uint32_t vectors = compact ? kCompactVectors : kImageVectors;
    for (uint32_t i = 0; i < record.m_uNumVectors; ++i)
        *record.m_apVectors[i] = LoadVector(p + vectors + i * kVectorSize);
    // In the image layout the radius lies behind the vectors: for a cylinder with one vector at 40
    // + 16 = 56.
    if (record.m_pRadius != nullptr)
        *record.m_pRadius =
            LoadBEFloat(p + (compact ? kCompactRadius : kImageVectors + record.m_uNumVectors * kVectorSize));
    // A shape that is not made of finite numbers is crossed by nothing, or
    // by everything: the record cannot be used.
    bool finite = IsFinite(m_Position) && (record.m_pRadius == nullptr || std::isfinite(*record.m_pRadius));
    for (uint32_t i = 0; i < record.m_uNumVectors; ++i)
        finite = finite && IsFinite(*record.m_apVectors[i]);
    // By now the flags, name hash and shape have been overwritten, but the old events are still
    // held.
    if (!finite)
        return nullptr;
    m_bForwards = true;
    // Events held for someone else are let go, not deleted.
    if (!m_bDontDeleteEvents)
        DeleteEvents();
    m_pEvents = nullptr;
    m_bDontDeleteEvents = false;

    // The list is built from its tail: a record may hold many events.
    TriggerEvent** tail = &m_pEvents;
    const char* at = p + size;
    // A count larger than the data does no harm to the loop's end: each pass either moves at
    // forward by a record or returns.
    for (uint32_t i = 0; i < numEvents; ++i) {
        const size_t room = Room(at, end);
        // Only the bytes needed to find the type are checked here; the event's own Import checks
        // the rest.
        if (room < (compact ? 2 : TriggerEvent::kImageHeaderSize))
            return nullptr;
        const uint16_t type = LoadBE16(at + (compact ? 0 : TriggerEvent::kImageTypeOffset));
        TriggerEvent* event = TriggerManager::CreateTriggerEvent(type);
        if (event == nullptr) {
            // An image record says how long it is; a compact one does not.
            const uint16_t length = compact ? 0 : LoadBE16(at + TriggerEvent::kImageLengthOffset);
            // The lower bound makes sure at moves on. The compact layout's length of 0 fails it
            // and so falls through to the message.
            if (length >= TriggerEvent::kImageHeaderSize && length <= room) {
                at += length;
                continue;
            }
            DebugTTYPrint(tty::kGame, "Trigger 0x%08x: an event of unknown type %u; its later events are not read\n",
                          m_NameHash, type);
            return nullptr;
        }
        const char* next = event->Import(at, end, layout);
        // The event is not linked yet, so it must be deleted here; those read before it stay in
        // the list.
        if (next == nullptr) {
            delete event;
            return nullptr;
        }
        *tail = event;
        tail = &event->m_pNext;
        at = next;
    }
    return at;
}
