/*
 * Keeps the voice engine's registrations in step with the contexts' local users and peers. There
 * are no reference counts: the contexts are searched for another holder before a user is
 * registered or unregistered. The methods therefore depend on order, asking before a newcomer is
 * listed and after a leaver is taken off the list.
 */
#include "online/voice/NetVoiceManager.h"

#include "online/voice/NetVoicePeer.h"

void NetVoiceManager::Reset()
{
    for (Context& context : m_Contexts)
        context.locals.Reset();
    // Clears the engine as a whole rather than user by user, so the peer lists can simply be
    // emptied below. Old entries stay in pPeers, but the loops here stop at uNumPeers.
    m_pEngine->Reset();
    for (Context& context : m_Contexts) {
        context.bActive = false;
        context.uNumPeers = 0;
    }
}

bool NetVoiceManager::IsPadHeld(uint8_t padIndex) const
{
    uint32_t index = 0;
    for (const Context& context : m_Contexts)
        if (context.bActive && context.locals.IsLocal(padIndex, index))
            return true;
    return false;
}

bool NetVoiceManager::IsIdHeld(NetOnlineId onlineId) const
{
    for (const Context& context : m_Contexts)
        for (uint32_t p = 0; p < context.uNumPeers; ++p)
            for (uint32_t r = 0; r < context.pPeers[p]->GetNumUsers(); ++r)
                if (context.pPeers[p]->GetOnlineId(r) == onlineId)
                    return true;
    return false;
}

void NetVoiceManager::UnregisterPlayers(const NetVoicePeer& peer)
{
    // The peer must already be uncounted in its context, or IsIdHeld would find the peer itself
    // and nothing would be unregistered. It must not be reset yet, because its ids are read here.
    for (uint32_t r = 0; r < peer.GetNumUsers(); ++r)
        if (!IsIdHeld(peer.GetOnlineId(r)))
            m_pEngine->RemoveRemoteUser(peer.GetOnlineId(r));
}

void NetVoiceManager::AddContext(uint32_t c, const NetLocals& locals)
{
    // Asked while the context is still closed, since its own copy of the locals would otherwise
    // make the pads look held.
    for (uint32_t l = 0; l < locals.GetNumLocals(); ++l)
        if (!locals.IsGuest(l) && !IsPadHeld(locals.GetPadIndex(l)))
            m_pEngine->AddLocalUser(locals.GetPadIndex(l));
    Context& context = m_Contexts[c];
    context.bActive = true;
    context.bEnabled = true;
    context.locals = locals;
}

void NetVoiceManager::RemoveContext(uint32_t c)
{
    Context& context = m_Contexts[c];
    if (!context.bActive)
        return;
    while (context.uNumPeers > 0) {
        // The count drops before UnregisterPlayers runs, so this peer no longer holds its own ids.
        // Peers still in the list do, and an id they share stays registered until the last one
        // goes.
        NetVoicePeer& peer = *context.pPeers[--context.uNumPeers];
        UnregisterPlayers(peer);
        peer.Reset();
    }
    // Closing comes before the pad checks, because IsPadHeld skips closed contexts. The locals are
    // reset last, as the loop still reads them.
    context.bActive = false;
    for (uint32_t l = 0; l < context.locals.GetNumLocals(); ++l)
        if (!context.locals.IsGuest(l) && !IsPadHeld(context.locals.GetPadIndex(l)))
            m_pEngine->RemoveLocalUser(context.locals.GetPadIndex(l));
    context.locals.Reset();
}

void NetVoiceManager::AddPeer(const NetOnlineId* const* ids, uint32_t count, NetVoicePeer* peer, uint32_t c)
{
    Context& context = m_Contexts[c];
    // A full list is the caller's fault (a match has at most 12 remote
    // consoles); the peer is then left out rather than written past it.
    if (context.uNumPeers >= kMaxPeers)
        return;
    peer->Init(ids, count);
    // Stored before it is counted: its own players must not count as held.
    context.pPeers[context.uNumPeers] = peer;
    for (uint32_t r = 0; r < peer->GetNumUsers(); ++r)
        if (!IsIdHeld(peer->GetOnlineId(r)))
            m_pEngine->AddRemoteUser(peer->GetOnlineId(r));
    // A peer has flag bytes for only two local users; a third would index past them.
    const uint32_t locals = context.locals.GetNumLocals() < NetVoicePeer::kMaxLocals ? context.locals.GetNumLocals()
                                                                                     : NetVoicePeer::kMaxLocals;
    for (uint32_t r = 0; r < peer->GetNumUsers(); ++r) {
        for (uint32_t l = 0; l < locals; ++l) {
            // Init left every pair unattached, so this attaches those that exist. With one local
            // user, local 1's bytes keep the flag and stay closed.
            peer->RemoveVoiceFlag(l, r, NetVoicePeer::VOICE_FLAG_UNATTACHED);
            UpdateMuteFlag(context.locals, l, peer, r);
            if (!context.bEnabled)
                peer->AddVoiceFlag(l, r, NetVoicePeer::VOICE_FLAG_CONTEXT_DISABLED);
            UpdateHeadsetFlag(context.locals, l, peer, r);
        }
    }
    ++context.uNumPeers;
}

void NetVoiceManager::ReconfigurePeer(const NetOnlineId* const* ids, uint32_t count, NetVoicePeer* peer, uint32_t c)
{
    // An uninitialised peer given a count of 0 also compares equal, and nothing happens.
    bool same = count == peer->GetNumUsers();
    for (uint32_t r = 0; same && r < count; ++r)
        same = *ids[r] == peer->GetOnlineId(r);
    if (same)
        return;
    // The peer goes to the end of the context's list, and players who stay are unregistered and
    // registered anew unless held elsewhere.
    RemovePeer(peer, c);
    AddPeer(ids, count, peer, c);
}

void NetVoiceManager::RemovePeer(NetVoicePeer* peer, uint32_t c)
{
    Context& context = m_Contexts[c];
    if (context.bActive) {
        for (uint32_t p = 0; p < context.uNumPeers; ++p) {
            if (context.pPeers[p] != peer)
                continue;
            // Closes the gap so the remaining peers keep their order.
            for (uint32_t q = p + 1; q < context.uNumPeers; ++q)
                context.pPeers[q - 1] = context.pPeers[q];
            --context.uNumPeers;
            UnregisterPlayers(*peer);
            break;
        }
    }
    peer->Reset();
}

bool NetVoiceManager::IsTalking(uint32_t c, NetOnlineId onlineId) const
{
    // The context only gates the answer: the id is not looked up among its peers.
    return m_Contexts[c].bActive && m_pEngine->IsRemoteTalking(onlineId);
}

bool NetVoiceManager::IsTalking(uint32_t c, uint32_t local) const
{
    return m_Contexts[c].bActive && m_pEngine->IsLocalTalking(m_Contexts[c].locals.GetPadIndex(local));
}

bool NetVoiceManager::IsMicrophone(uint32_t c, uint32_t local) const
{
    return m_Contexts[c].bActive && m_pEngine->IsHeadset(m_Contexts[c].locals.GetPadIndex(local));
}
