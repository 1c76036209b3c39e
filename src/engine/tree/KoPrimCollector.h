#pragma once

#include <cstdint>

#include "engine/tree/KoRenderList.h"

// A collector offered every primitive and callback drawn while its chain is
// current (KoGlobalRenderState::ms_pCurrentPrimCollector, linked through
// m_pNext). It may queue the draw in its list; its answer says whether the
// caller must still draw it now.
class IPrimCollector {
public:
    explicit IPrimCollector(unsigned int capacity) : m_RenderList(capacity) {}
    virtual ~IPrimCollector() = default;
    IPrimCollector(const IPrimCollector&) = delete;
    IPrimCollector& operator=(const IPrimCollector&) = delete;

    virtual bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world) = 0;
    virtual bool AcceptPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world) = 0;
    virtual bool AcceptCallback(KoRenderCallback& callback, const KoMatrix44* const world) = 0;
    virtual void Clear() { m_RenderList.Clear(); }

    void AddPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world)
    {
        m_RenderList.Add(primitive, world);
    }
    void AddPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world)
    {
        m_RenderList.Add(emitter, world);
    }
    void AddCallback(KoRenderCallback& callback, const KoMatrix44* const world) { m_RenderList.Add(callback, world); }

    IPrimCollector* m_pNext = nullptr;
    KoRenderList m_RenderList;
};

// Alpha-blended draws, for the alpha pass after the opaque scene: layers up
// to 100 in the early list, up to 179 in the late one; 180 and above are
// drawn at once. Clear empties only the late list.
class KoAlphaPrimCollector : public IPrimCollector {
public:
    static constexpr uint32_t kLastEarlyLayer = 100;
    static constexpr uint32_t kFirstUncollectedLayer = 180;

    explicit KoAlphaPrimCollector(unsigned int capacity) : IPrimCollector(capacity), m_EarlyRenderList(capacity / 2) {}

    bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world) override;
    // Emitters with a material and no refraction, by layer as primitives.
    bool AcceptPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world) override;
    bool AcceptCallback(KoRenderCallback& callback, const KoMatrix44* const world) override;

    KoRenderList m_EarlyRenderList;
};

// Primitives with a bloom pass, queued for it and drawn now too.
class KoBloomPrimCollector : public IPrimCollector {
public:
    explicit KoBloomPrimCollector(unsigned int capacity) : IPrimCollector(capacity) {}

    bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world) override;
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return true; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }
};

// Refractive primitives and emitters, drawn only in the refraction pass.
class KoRefractionPrimCollector : public IPrimCollector {
public:
    static constexpr uint32_t kRefractive = 0x100000;

    explicit KoRefractionPrimCollector(unsigned int capacity) : IPrimCollector(capacity) {}

    bool AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world) override;
    bool AcceptPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world) override;
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }
};
