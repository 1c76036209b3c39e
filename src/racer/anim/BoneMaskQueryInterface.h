#pragma once

#include <cstdint>

class KoRenderInstance;
struct AnimatedObjectParams;

// Marks the bones of a named bone mask for a replace blend.
class BoneMaskQueryInterface {
public:
    virtual ~BoneMaskQueryInterface() = default;
    // Sets mask[b] = 1 for every bone b of the mask `maskHash` that the
    // instance has, below `numBones`; never clears an entry.
    virtual void GenerateMask(const KoRenderInstance& instance, uint32_t maskHash, uint32_t numBones,
                              uint8_t* mask) const = 0;
};

// The query over one model's masks as the set-up script filled them.
class BoneMaskQueryInterfaceImpl final : public BoneMaskQueryInterface {
public:
    explicit BoneMaskQueryInterfaceImpl(const AnimatedObjectParams* params = nullptr) : m_pParams(params) {}
    void SetParams(const AnimatedObjectParams* params) { m_pParams = params; }
    void GenerateMask(const KoRenderInstance& instance, uint32_t maskHash, uint32_t numBones,
                      uint8_t* mask) const override;

private:
    const AnimatedObjectParams* m_pParams; // none: marks nothing
};
