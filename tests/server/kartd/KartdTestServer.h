#pragma once

#include <functional>
#include <string>
#include <thread>

#include "KartdServer.h"
#include "TempDir.h"

// kartd on a thread, on a free loopback port, with a fresh database.
class KartdTestServer {
public:
    // `adjust` changes the settings (time-outs, caps) before the start.
    explicit KartdTestServer(const std::function<void(KartdSettings&)>& adjust = {})
    {
        settings.port = 0;
        settings.database = dir / "kartd.db";
        settings.gameKey = "test-game-key";
        settings.rankingKey = "test-ranking-key";
        settings.words = {"rude"};
        if (adjust)
            adjust(settings);
        std::string error;
        started = server.Start(settings, error);
        if (started)
            thread = std::thread([this] { server.Run(); });
    }
    ~KartdTestServer()
    {
        if (started) {
            server.Stop();
            thread.join();
        }
    }
    uint16_t Port() const { return server.Port(); }

    TempDir dir;
    KartdSettings settings;
    KartdServer server;
    bool started = false;
    std::thread thread;
};
