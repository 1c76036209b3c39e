#pragma once

#include <cstdint>
#include <memory>

#include "resources/formats/LogicDataImage.h"

class TriggerManager;

// The track editor file: a small file of the track-editing tools that
// adjusts the track's trackside cameras, adds item locators and adds
// triggers with their events. Only missions and the editor-file viewer load
// one; the race owns the one instance.
//
// Stored form, all big-endian: a 16-byte header, then the camera records,
// the locator records and the trigger records back to back.
//   header   0 version (16 bits), 2 cameras, 4 locators, 6 the tools' next
//            locator suffix, 8 triggers (versions 102 on; 100 and 101 have
//            a pad there and hold no triggers), 10 pad
//   camera   version 100, 32 bytes: 0 name hash, 4 offset x y z, 16 field
//            of view, 20 radius, 24 flags, 28 unused (near 1, far 1000000);
//            later versions, 48 bytes: 0 name hash, 4 offset, 16 field of
//            view, 20 near, 24 far, 28 radius, 32 flags, 36 unused
//   locator  version 202, 64 bytes: the eight words of Locator, then
//            position and rotation (four floats each); every other version
//            the 80-byte Locator
//   trigger  102 and 103: 128-byte planes and boxes with one checkpoint
//            each (0 name hash, 12 flags (0x4 a box), 16 position, 32 plane
//            normal, 48 plane vertices or box corners A and B at 48 and 64,
//            124 checkpoint score); 201: the triggers' image records; 202
//            and later: their compact records (TriggerBase.h)
// Version 150, or any other unlisted one, is read as the latest layout.
class EditorFile {
public:
    // The game types that load an editor file: mission and viewer.
    static constexpr uint32_t kGameTypeMission = 3;
    static constexpr uint32_t kGameTypeTsoViewer = 6;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kFileNameSize = 256;

    EditorFile() = default;
    virtual ~EditorFile();
    EditorFile(const EditorFile&) = delete;
    EditorFile& operator=(const EditorFile&) = delete;

    // The file of track `trackName`: "Resource/TSOData/<name>.tso". An
    // empty name, or one that does not fit, holds a path separator or "..",
    // names no file.
    void SetFileName(const char* trackName);
    // Forgets the file taken in and, in a mission or the viewer, asks the
    // resource manager for it.
    void Load();
    // Takes in the loaded file; false (nothing taken, a line on the game
    // channel) while it is missing or when it is malformed.
    bool SetDataPtrs();
    // Takes in `size` bytes of an editor file, which must outlive their use
    // here; false, taking nothing, when the counts do not fit the bytes.
    bool SetData(const void* data, uint32_t size);
    // Forgets the file taken in and gives it back to the resource manager.
    void Unload();
    // Applies the file taken in at race set-up: its cameras, then its
    // triggers (inactive until their items switch them on).
    void SetupData();

    const char* GetFileName() const { return m_FileName; }
    uint32_t GetVersion() const;
    // The locators in host order; 80-byte records of every version.
    const Viff::LogicData::Locator* GetLocators() const { return m_pLocators.get(); }
    uint32_t GetNumLocators() const { return m_uNumLocators; }
    bool IsDataTaken() const { return m_pFile != nullptr; }

private:
    bool ResourcePath(char* out, uint32_t size) const;
    void Forget();
    void SetupCameras(uint32_t cameraSize);
    void SetupTriggers_102_103(TriggerManager& triggers);
    void SetupTriggersLatest(TriggerManager& triggers);

    char m_FileName[kFileNameSize] = {};
    const uint8_t* m_pFile = nullptr; // the resource manager's, or SetData's
    uint32_t m_uFileSize = 0;
    uint16_t m_NewCameraNum = 0; // names "NewTrackCam%i"; from 0 in each set-up
    std::unique_ptr<Viff::LogicData::Locator[]> m_pLocators;
    uint32_t m_uNumLocators = 0;
    uint32_t m_uTriggersOffset = 0;
    uint32_t m_ResourceID = 0;
};
