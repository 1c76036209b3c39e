/*
 * Declares the visitor interfaces through which a tree or forest walk hands out its meshes,
 * primitives, materials, textures or trees. A caller derives from one, keeps its own state in the
 * derived object and passes it to a walk.
 */
#pragma once

struct KoRenderMesh;
struct KoRenderPrimitive;
struct KoRenderMaterial;
struct KoRenderTexture;
struct KoRenderTree;

// Visitors of the tree and forest walks: Apply returns false to stop.
class IMeshCallBack {
public:
    virtual ~IMeshCallBack() = default;
    virtual bool Apply(KoRenderMesh* mesh) = 0;
};

class IPrimitiveCallBack {
public:
    virtual ~IPrimitiveCallBack() = default;
    virtual bool Apply(KoRenderPrimitive* primitive) = 0;
};

class IMaterialCallBack {
public:
    virtual ~IMaterialCallBack() = default;
    virtual bool Apply(KoRenderMaterial* material) = 0;
};

class ITextureCallBack {
public:
    virtual ~ITextureCallBack() = default;
    virtual bool Apply(KoRenderTexture* texture) = 0;
};

class ITreeCallBack {
public:
    virtual ~ITreeCallBack() = default;
    virtual bool Apply(KoRenderTree* tree) = 0;
};
