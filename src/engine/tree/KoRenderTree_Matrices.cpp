// The matrix generators of a tree: default local matrices and texture
// matrices.
#include "engine/tree/KoRenderTree.h"
#include "foundation/maths/KoTrigLookup.h"
#include "platform/os/OSCache.h"

void KoRenderTree::CalculateDefaultLocalTransforms(KoMatrix44* out) const
{
    for (uint32_t i = 0; i < m_uNumBranches; ++i) {
        // The quaternion is not normalised here; one that is not of unit length would skew the
        // matrix.
        const KoVector4Image& q = m_pRotations.get()[i];
        const KoVector4Image& s = m_pScales.get()[i];
        const KoVector4Image& t = m_pTranslations.get()[i];
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        // The first three vectors are the rotated axes, each times its own scale, so scale acts
        // before rotation. With z = w = 0.7071 and s.x = 2, the first is (0, 1, 0) * 2 = (0, 2,
        // 0).
        out[i] = KoMatrix44(
            KoVector4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f) * s.x,
            KoVector4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f) * s.y,
            KoVector4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f) * s.z,
            KoVector4(t.x, t.y, t.z, 1.0f));
    }
}

void KoRenderTree::CalculateTextureTransforms(KoRenderTextureMatrix* out, const KoTextureTransform* in) const
{
    for (uint32_t i = 0; i < m_NumTextureMatrices; ++i) {
        const KoTextureTransform& t = in[i];
        // Rotation about the texture's centre (0.5, 0.5), then the offset.
        const float c = KoCosLookup(t.Angle);
        const float s = KoSinLookup(t.Angle);
        // The offset is turned with the texture but not scaled. Unturned, PosU 0.25 gives -0.25 +
        // 0.5 = 0.25 in RowX.
        const float u = t.PosU - 0.5f;
        const float v = t.PosV - 0.5f;
        out[i].RowX = KoVector4(c * t.ScaleU, -s * t.ScaleU, 0.0f, c * u - s * v + 0.5f);
        out[i].RowY = KoVector4(s * t.ScaleV, c * t.ScaleV, 0.0f, s * u + c * v + 0.5f);
        out[i].RowZ = KoVector4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Writes the matrices out of the data cache, since the graphics chip reads main memory and
    // could otherwise fetch old values.
    DCStoreRange(out, m_NumTextureMatrices * sizeof(KoRenderTextureMatrix));
}

void KoRenderTree::CalculateDefaultTextureTransforms(KoRenderTextureMatrix* out) const
{
    CalculateTextureTransforms(out, m_pDefaultTextureTrans.get());
}
