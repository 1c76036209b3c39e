#pragma once

#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// Vectors and matrices as they sit inside data images loaded in place: the
// same floats in the same order as the run-time types (a KoVector3 is four
// floats, its pad included), but only 4-byte aligned, so an image field may
// sit at any word offset. Byte order is the loader's business: by the time
// these are read the floats are in host order. Code copies them into the
// run-time types with Get before doing arithmetic.

struct KoVector3Image
{
    float x, y, z, pad;

    KoVector3 Get() const
    {
        KoVector3 v(x, y, z);
        v.pad = pad;
        return v;
    }
    void Set(const KoVector3& v) { x = v.x; y = v.y; z = v.z; pad = v.pad; }
};

struct KoVector4Image
{
    float x, y, z, w;

    KoVector4 Get() const { return KoVector4(x, y, z, w); }
    void Set(const KoVector4& v) { x = v.x; y = v.y; z = v.z; w = v.w; }
};

struct KoMatrix33Image
{
    KoVector3Image m_vRowX, m_vRowY, m_vRowZ, m_vPad;

    KoMatrix33 Get() const
    {
        KoMatrix33 m;
        m.m_vRowX = m_vRowX.Get();
        m.m_vRowY = m_vRowY.Get();
        m.m_vRowZ = m_vRowZ.Get();
        m.m_vPad = m_vPad.Get();
        return m;
    }
    void Set(const KoMatrix33& m)
    {
        m_vRowX.Set(m.m_vRowX);
        m_vRowY.Set(m.m_vRowY);
        m_vRowZ.Set(m.m_vRowZ);
        m_vPad.Set(m.m_vPad);
    }
};

struct KoMatrix44Image
{
    KoVector4Image m_vRowX, m_vRowY, m_vRowZ, m_vTran;

    KoMatrix44 Get() const { return KoMatrix44(m_vRowX.Get(), m_vRowY.Get(), m_vRowZ.Get(), m_vTran.Get()); }
    void Set(const KoMatrix44& m)
    {
        m_vRowX.Set(m.m_vRowX);
        m_vRowY.Set(m.m_vRowY);
        m_vRowZ.Set(m.m_vRowZ);
        m_vTran.Set(m.m_vTran);
    }
};

static_assert(sizeof(KoVector3Image) == 16 && alignof(KoVector3Image) == 4);
static_assert(sizeof(KoVector4Image) == 16 && alignof(KoVector4Image) == 4);
static_assert(sizeof(KoMatrix33Image) == 64 && alignof(KoMatrix33Image) == 4);
static_assert(sizeof(KoMatrix44Image) == 64 && alignof(KoMatrix44Image) == 4);
