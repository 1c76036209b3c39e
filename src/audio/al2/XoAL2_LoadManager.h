#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_Object.h"

class XoAL1_AudioManager;
class XoAL1_ChannelData;
class XoAL2_SpotManager;
class ConfigManager;
struct XoAL1_AudioBank;

enum XoAL2_LoadManager_State : int32_t {
    XoAL2_LoadManager_State_OpeningXML = 0,
    XoAL2_LoadManager_State_FinishLoadingXML = 1,
    XoAL2_LoadManager_State_ParsingXML = 2,
    XoAL2_LoadManager_State_LoadingAudioBank = 3,
    XoAL2_LoadManager_State_FinishLoadingAudioBank = 4,
    XoAL2_LoadManager_State_ChannelDataFixup = 5,
    XoAL2_LoadManager_State_ChannelDataFixupLoop = 6,
    XoAL2_LoadManager_State_ChannelDataFixupLoad = 7,
    XoAL2_LoadManager_State_ChannelDataFixupDone = 8,
    XoAL2_LoadManager_State_Finished = 9,
};

// Loads one audio description over many frames: reads the file whole into
// temporary memory, hands it to the event reader, then loads the first
// audio bank still without data and the sample data the file declared.
// Everything the file makes goes into the current audio heap, which stays
// unlocked from Load until the load ends (locked again whatever happens).
// A sample that cannot be loaded is refused with one line and skipped; the
// load goes on with the next.
//
//   Finished -Load-> OpeningXML -> FinishLoadingXML -> ParsingXML
//   -> LoadingAudioBank (-> FinishLoadingAudioBank) -> ChannelDataFixup
//   -> ChannelDataFixupLoop <-> ChannelDataFixupLoad -> ChannelDataFixupDone
//   -> Finished;   the manager's abort flag ends any state in Finished.
class XoAL2_LoadManager : public XoAL0_Object {
public:
    void SetAudioManager(XoAL1_AudioManager* manager) { m_AudioManager = manager; }
    // Where the spots and engine configurations the files describe go;
    // without a list they are skipped.
    void SetSpotManager(XoAL2_SpotManager* spots) { m_SpotManager = spots; }
    void SetEngineSimConfig(ConfigManager* engines) { m_EngineSimConfig = engines; }
    // Starts loading `name`; 1 while a load runs or when the file does not
    // open. A description that does not parse, or whose parse stops before
    // its end, is named in one line of the audio output.
    uint32_t Load(const char* name, bool async);
    // Runs the states until one waits for the disc or the load ends; 0
    // while working or done, else the failure (1 or the reader's code).
    uint32_t Update();
    bool IsFinished() const { return m_State == XoAL2_LoadManager_State_Finished; }
    XoAL2_LoadManager_State GetState() const { return m_State; }

private:
    // Ends the load: the current heap locked again, nothing held.
    uint32_t Finish(uint32_t result);
    void FreeBuffer();
    bool Abort();
    uint32_t OpenedXML();
    uint32_t ReadXML();
    uint32_t ParseXML();
    uint32_t LoadAudioBank();
    uint32_t FailAudioBank(uint32_t error);
    void NextChannelData();
    uint32_t LoadingChannelData();

    XoAL1_AudioManager* m_AudioManager = nullptr;
    XoAL2_SpotManager* m_SpotManager = nullptr;
    ConfigManager* m_EngineSimConfig = nullptr;
    XoAL2_LoadManager_State m_State = XoAL2_LoadManager_State_Finished;
    XoAL0_File2 m_XMLFile;
    uint8_t* m_XMLFileDataTemp = nullptr;
    int32_t m_xmlLength = 0; // the buffer's length, then the file's
    XoAL1_AudioBank* m_pAudioBank = nullptr;
    XoAL1_ChannelData* m_pChannelData = nullptr;
    bool m_bAudioBankError = false;
    bool m_LoadAsync = false;
    char m_FileName[64] = {}; // the description being loaded, for messages
    // The fix-up's place in the manager's channel data, kept across frames.
    int32_t m_ChannelDataIndex = 0;
};
