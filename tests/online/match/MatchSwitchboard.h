#pragma once

#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "../wfc/WfcLayer.h"
#include "FakePresenceService.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/GameTime.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/match/NetMatch.h"
#include "online/wfc/Pkt.h"
#include "online/wfc/WfcContext.h"

// Several consoles' matches in one process over the layer's rings: each
// frame every console in turn finds the datagrams sent to its node in the
// receive ring, updates, and what it sent is carried to the consoles it was
// addressed to. Console 0 is node 0, the connection's host. Sub-packets of
// a blocked type are taken out of the datagrams in transit, and every type
// carried is counted.
class MatchSwitchboard : public WfcLayer {
protected:
    static constexpr uint32_t kMaxConsoles = 5;

    struct Console {
        NetMatch match;
        uint8_t node = 0;
        bool present = false;
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> inbox; // from, datagram
    };

    MatchSwitchboard()
    {
        for (uint32_t i = 0; i < kMaxConsoles; ++i) {
            m_consoles[i] = std::make_unique<Console>();
            m_consoles[i]->node = static_cast<uint8_t>(i);
        }
    }
    ~MatchSwitchboard() override
    {
        for (auto& console : m_consoles)
            console->match.Reset(false);
    }

    NetMatch& Match(uint32_t console) { return m_consoles[console]->match; }

    static NetMatchOptions Options(uint32_t users)
    {
        NetMatchOptions options;
        options.SetTotalUsers(users);
        options.SetTotalPlayers(users);
        return options;
    }

    void Host(const NetMatchOptions& options)
    {
        NetLocals locals;
        locals.Add(0);
        Console& host = *m_consoles[0];
        host.present = true;
        m_service.node = 0;
        host.match.Host(options, locals, nullptr, 0);
    }

    // Joins with `players` local users on pads 0 up.
    void Join(uint32_t console, uint8_t players = 1)
    {
        NetLocals locals;
        for (uint8_t pad = 0; pad < players; ++pad)
            locals.Add(pad);
        Console& client = *m_consoles[console];
        client.present = true;
        m_service.node = client.node;
        client.match.Join(0, NetMatchOptions{}, locals, nullptr, 0);
    }

    // Leaves the match, asking the host to drop this console.
    void Leave(uint32_t console)
    {
        Console& client = *m_consoles[console];
        m_service.node = client.node;
        client.match.Reset(false);
        Carry(client);
        client.present = false;
    }

    // One network frame, which is one logic step.
    void Frame()
    {
        GameTime::UpdateLogic();
        for (auto& console : m_consoles)
            if (console->present)
                Step(*console);
    }

    // Frames until `done` holds (true) or `frames` have passed (false).
    template <typename Done> bool FramesUntil(Done done, int frames = 400)
    {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    // A datagram of one sub-packet to `console` from node `from`.
    void Inject(uint32_t console, uint8_t from, uint8_t type, const NetOutPacket& payload)
    {
        NetOutCoalescePacket datagram;
        ASSERT_TRUE(datagram.AddPacket(type, payload));
        m_consoles[console]->inbox.emplace_back(
            from, std::vector<uint8_t>(datagram.GetData(), datagram.GetData() + datagram.GetByteSize()));
    }

    std::set<uint8_t> m_blocked;
    std::set<std::pair<uint8_t, uint8_t>> m_blockedTo; // (node, type): held back from that console only
    std::array<int, 64> m_carried{};
    FakePresenceService m_service;

private:
    void Step(Console& console)
    {
        for (const auto& [from, bytes] : console.inbox)
            ASSERT_GT(pktWrite(bytes.data(), static_cast<int32_t>(bytes.size()), from,
                               &wfcContext->Buffers->RecvPacketsNet),
                      0);
        console.inbox.clear();
        m_service.node = console.node;
        console.match.Update();
        Carry(console);
    }

    void Carry(const Console& console)
    {
        uint8_t buffer[kPktLen];
        uint8_t to = 0;
        for (int32_t n; (n = pktRead(&to, buffer, sizeof buffer, &wfcContext->Buffers->SendPacketsNet)) > 0;) {
            NetInCoalescePacket in(buffer, static_cast<uint32_t>(n));
            NetOutCoalescePacket out;
            uint8_t type = 0;
            NetInPacket payload;
            while (in.RemovePacket(type, payload)) {
                if (m_blocked.count(type) != 0 || m_blockedTo.count({to, type}) != 0)
                    continue;
                ++m_carried[type];
                const uint32_t bits = payload.GetBitSize();
                uint8_t bytes[NetCoalescePacket::kDatagramBytes];
                payload.ReadBitStream(bytes, bits);
                NetSizedOutPacket<NetCoalescePacket::kDatagramBytes> copy;
                copy.WriteBitStream(bytes, bits);
                out.AddPacket(type, copy);
            }
            if (to < kMaxConsoles && m_consoles[to]->present && out.IsPacket())
                m_consoles[to]->inbox.emplace_back(
                    console.node, std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetByteSize()));
        }
    }

    std::array<std::unique_ptr<Console>, kMaxConsoles> m_consoles;
};
