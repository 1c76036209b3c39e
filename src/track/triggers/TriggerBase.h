#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "track/triggers/TriggerEvent.h"

class KoMatrix33;
class TriggerBase;

// What a mover hands the trigger checks: called once for each event of a
// trigger it passed, in list order, with the mover's context.
using TriggerCallback = void (*)(TriggerEvent* event, void* context, TriggerBase* trigger);

// The layout of a shape's records, for the reading and writing they share.
struct TriggerShapeRecord {
    static constexpr uint32_t kMaxVectors = 5;
    KoVector3* m_apVectors[kMaxVectors]; // the shape's vectors in stored order
    uint32_t m_uNumVectors;
    float* m_pRadius;         // null for shapes without one
    uint32_t m_uCompactSize;  // the trigger record's length, its events not counted
    uint32_t m_uImageSize;
    bool m_bWritten;          // false: writing the shape produces no bytes
};

// A volume placed on a track with an ordered list of events: when a mover's
// step hits it, each event is handed to the mover's callback (Fire). The
// shapes (TriggerPlane, TriggerBox, TriggerCylinder, TriggerSphere) give the
// hit test and the editing operations; the base versions do nothing.
//
// File records, in the track editor file: the trigger's record, then its
// events' records, then the next trigger. Compact trigger record
// (big-endian; a vector is x, y, z and an unused w):
//   0 flags, 4 number of events, 8 name hash, 12 the radius (cylinder and
//   sphere) or a pad of 0, 16 the position, 32 the shape's vectors.
// Image record: 0 ignored, 4 number of events, 8 flags, 12 name hash,
//   16 link (ignored), 20 forwards (1 byte, replaced by true), 21 don't-
//   delete-events (1 byte, replaced by false), 24 the position, 40 the
//   shape's vectors, then its radius.
class TriggerBase {
public:
    // m_Flags: the shape in bits 0 to 2; other bits are carried through files.
    static constexpr uint32_t kKindMask = 0x7;
    static constexpr uint32_t kKindPlane = 1;
    static constexpr uint32_t kKindBox = 2;
    static constexpr uint32_t kKindCylinder = 3;
    static constexpr uint32_t kKindSphere = 4;
    static constexpr uint32_t kActive = 0x8;     // only active triggers are checked
    static constexpr uint32_t kHit = 0x10;       // the last hit test's result
    static constexpr uint32_t kLogicData = 0x20; // made from the track's logic data

    TriggerBase(const TriggerBase&) = delete;
    TriggerBase& operator=(const TriggerBase&) = delete;

    // Editing for the developer tools: at the navigation waypoint closest to
    // `position` (Create), moving, resizing and rotating about m_Position.
    virtual void Create(const KoVector3* position);
    // The step of one moving point, its new position first.
    virtual bool Hit(const KoVector3& newPosition, const KoVector3& oldPosition);
    virtual void Draw();
    virtual void Move(float dx, float dy, float dz);
    virtual void ReSize(float sx, float sy, float sz);
    virtual void Rotate(const KoMatrix33* rotation);
    // Writes the compact record and its events' at `p`, a buffer of
    // GetTriggerSize() bytes; returns the position behind the last byte.
    virtual char* Export(char* p);
    // Turns what Export wrote at `p` into the opposite byte order, in place
    // (the pad and each vector's w stay as they are); returns the position
    // behind it.
    virtual char* ExportSwapped(char* p);
    // Reads the trigger's record in `layout` and its events, never past
    // `end`, into this shape (whose kind the caller chose from the stored
    // flags: the kind bits stay the shape's). The forwards flag becomes true,
    // don't-delete-events false, and the events read replace any held
    // (deleted when they were the trigger's).
    // Returns the position behind the last event; null when the records do
    // not fit before `end`, or at an event of a code no class has whose
    // record has no length to skip by (compact layout): no later record can
    // be found then, so the caller stops reading. What was read stays.
    virtual const char* Import(const char* p, const char* end, TriggerRecordLayout layout);
    // The bytes Export needs: the record and its events' records.
    virtual uint32_t GetTriggerSize();
    virtual ~TriggerBase();

    // Appends `event` (owned) to the list; null is ignored.
    void AddEvent(TriggerEvent* event);
    // Hands every event, in list order, to `callback` with `context`.
    void Fire(TriggerCallback callback, void* context);

    uint32_t GetKind() const { return m_Flags & kKindMask; }
    uint32_t CountEvents() const;

    TriggerEvent* m_pEvents = nullptr;
    uint32_t m_Flags;
    uint32_t m_NameHash = 0;
    TriggerBase* m_pNext = nullptr;
    bool m_bForwards = true;          // the side the last plane crossing ended on
    bool m_bDontDeleteEvents = false; // the events belong to someone else
    KoVector3 m_Position{0.0f, 0.0f, 0.0f};

protected:
    explicit TriggerBase(uint32_t kind) : m_Flags(kind) {}
    // The shape's record layout; false (the base) when it has none.
    virtual bool GetShapeRecord(TriggerShapeRecord&) { return false; }
    void SetHit(bool hit) { m_Flags = hit ? m_Flags | kHit : m_Flags & ~kHit; }

    // `v` scaled to length 1 by an exact square root; the zero vector (and
    // one whose length is not finite) gives zero.
    static KoVector3 Unit(const KoVector3& v);
    // `v` turned about m_Position by `rotation` (as a row vector).
    KoVector3 RotateAboutPosition(const KoVector3& v, const KoMatrix33& rotation) const;
    // The travel direction and up vector of the current navigation's
    // waypoint closest to `position`; false without one.
    static bool WaypointFrameAt(const KoVector3& position, KoVector3& dir, KoVector3& up);

private:
    void DeleteEvents();
};
