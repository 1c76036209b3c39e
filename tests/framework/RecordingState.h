#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/StateBase.h"

// A state that logs each callback as "<callback> <suffix>" ("enter Idle")
// and then runs the action a test has put under that text, if any. The
// fixture registers it for a few identifiers and restores the factory after.
class RecordingState : public StateBase {
public:
    static inline std::vector<std::string> s_log;
    static inline std::map<std::string, std::function<void(StateBase&)>> s_actions;
    static inline int s_live = 0; // objects alive now

    RecordingState() { ++s_live; }
    ~RecordingState() override { --s_live; }

    void OnMsg(Message*) override { Record("msg"); }
    void OnEnter() override { Record("enter"); }
    void OnUpdate() override { Record("update"); }
    void OnRender() override { Record("render"); }
    void OnRenderDebug() override { Record("renderdebug"); }
    void OnExit() override { Record("exit"); }
    void OnReturn() override { Record("return"); }
    void OnGosub() override { Record("gosub"); }

private:
    void Record(const char* callback)
    {
        const std::string key = std::string(callback) + " " + (GetName(m_eState) + 6); // past "State_"
        s_log.push_back(key);
        const auto action = s_actions.find(key);
        if (action != s_actions.end())
            action->second(*this);
    }
};

// Registers RecordingState for `ids` while it lives.
class RecordingStates {
public:
    explicit RecordingStates(std::initializer_list<StateID> ids)
    {
        for (StateID id : ids)
            m_saved.emplace_back(id, StateBase::SetCreator(id, &StateBase::New<RecordingState>));
        RecordingState::s_log.clear();
        RecordingState::s_actions.clear();
        RecordingState::s_live = 0;
    }
    ~RecordingStates()
    {
        for (const auto& [id, creator] : m_saved)
            StateBase::SetCreator(id, creator);
        RecordingState::s_actions.clear();
    }
    RecordingStates(const RecordingStates&) = delete;
    RecordingStates& operator=(const RecordingStates&) = delete;

    // The log so far; clears it.
    static std::vector<std::string> Take() { return std::exchange(RecordingState::s_log, {}); }

private:
    std::vector<std::pair<StateID, StateBase::Creator>> m_saved;
};
