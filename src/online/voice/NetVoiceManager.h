#pragma once

#include <cstdint>

#include "online/NetLocals.h"
#include "online/NetTypes.h"
#include "online/voice/NetVoiceEngine.h"

class NetVoicePeer;

// Who takes part in voice chat: per context, the local users and the voice
// peers of the remote consoles. Each local pad and each remote online id is
// registered with the voice engine once, however many contexts and peers
// mention it, and unregistered with the last. The match uses context 0.
class NetVoiceManager {
public:
    static constexpr uint32_t kNumContexts = 3;
    static constexpr uint32_t kMaxPeers = 16;

    struct Context {
        bool bActive = false;
        bool bEnabled = false; // set with bActive by AddContext, never cleared
        uint8_t uNumPeers = 0;
        NetLocals locals;
        NetVoicePeer* pPeers[kMaxPeers] = {}; // in the order added; not owned
    };

    // With this console's engine unless another is given (not owned).
    explicit NetVoiceManager(NetVoiceEngine* engine = nullptr) : m_pEngine(engine != nullptr ? engine : &m_Engine) {}
    NetVoiceManager(const NetVoiceManager&) = delete;
    NetVoiceManager& operator=(const NetVoiceManager&) = delete;

    // Closes every context and drops their peers without resetting them.
    void Reset();

    // Opens context `c` with a copy of `locals`, registering their pads.
    void AddContext(uint32_t c, const NetLocals& locals);
    // Resets the context's peers, closes it and unregisters what no other
    // context or peer still holds. Nothing when it is closed.
    void RemoveContext(uint32_t c);

    // Gives `peer` the players `ids` (at most 2) and lists it in context
    // `c` (at most 16 peers), registering ids not yet held.
    void AddPeer(const NetOnlineId* const* ids, uint32_t count, NetVoicePeer* peer, uint32_t c);
    // The same players in the same order keep the peer's flags; anything
    // else starts it afresh.
    void ReconfigurePeer(const NetOnlineId* const* ids, uint32_t count, NetVoicePeer* peer, uint32_t c);
    // Takes `peer` out of an open context `c` that lists it; resets it in
    // any case.
    void RemovePeer(NetVoicePeer* peer, uint32_t c);

    bool IsTalking(uint32_t c, NetOnlineId onlineId) const;
    bool IsTalking(uint32_t c, uint32_t local) const;
    bool IsMicrophone(uint32_t c, uint32_t local) const;

    const Context& GetContext(uint32_t c) const { return m_Contexts[c]; }

private:
    // Where the console's mute and headset settings would set
    // VOICE_FLAG_MUTED and VOICE_FLAG_MICROPHONE; this console has none.
    void UpdateMuteFlag(const NetLocals&, uint32_t, NetVoicePeer*, uint32_t) {}
    void UpdateHeadsetFlag(const NetLocals&, uint32_t, NetVoicePeer*, uint32_t) {}

    // Whether an open context lists a local user (guests included) on that
    // pad.
    bool IsPadHeld(uint8_t padIndex) const;
    // Whether a peer counted in any context, open or not, has that player.
    bool IsIdHeld(NetOnlineId onlineId) const;
    void UnregisterPlayers(const NetVoicePeer& peer);

    Context m_Contexts[kNumContexts];
    NetVoiceEngine m_Engine;
    NetVoiceEngine* m_pEngine;
};
