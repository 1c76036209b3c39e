#pragma once

#include "ui/viff/ViffLoader.h"

// The UI chunk handlers. Each checks its payload's counts, records and the
// pointers it follows before the file is written, then registers the chunk
// with the set being linked (key frames, objects) or the scene manager.
class KeyFrameLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

class ObjectLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

class SceneLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

class FontLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

class TextLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

class WiiTextureLoader : public ViffChunkHandler {
public:
    bool Check(const char* data, uint32_t size, const ViffRelocations& relocated, const char** error) const override;
    void Link(char* data, uint32_t size) const override;
    void Unlink(char* data, uint32_t size) const override;
};

// The common handlers in their registration order: "KFRM", "SCNE", "OBJS",
// "FONT", "TEXT".
void RegisterViffChunkHandlers(ViffLoader& loader);
// The console's texture handler, "PTEX".
void RegisterViffTextureHandler(ViffLoader& loader);
