#pragma once

#include "online/match/NetMatchPresence.h"

// The online service's connections as a test scripts them: every post
// succeeds (unless `refusePosts`), the command then runs for `busyFrames`
// queries, and the connection has this console at node `node`.
class FakePresenceService : public NetMatchPresence::Service {
public:
    FakePresenceService() { NetMatchPresence::SetService(this); }
    ~FakePresenceService() override { NetMatchPresence::SetService(nullptr); }
    FakePresenceService(const FakePresenceService&) = delete;
    FakePresenceService& operator=(const FakePresenceService&) = delete;

    int32_t CreateServer(const uint8_t*, int32_t, int32_t) override { return Post(); }
    int32_t JoinServer(int32_t) override { return Post(); }
    int32_t AnyStart(int32_t, int32_t, const uint8_t*) override { return Post(); }
    void End() override { ++ends; }
    bool IsBusy() override { return busyFrames > 0 && busyFrames-- > 0; }
    int32_t GetError() override { return error; }
    uint8_t GetMyNode() override { return node; }
    void SetAcceptConnections(bool accept) override { accepting = accept; }

    uint8_t node = 0;
    int32_t error = 0;
    int busyFrames = 0;
    bool refusePosts = false;
    int posts = 0;
    int ends = 0;
    bool accepting = false;

private:
    int32_t Post()
    {
        ++posts;
        return refusePosts ? -1 : 0;
    }
};
