#pragma once

#include <array>
#include <cstdint>

#include "framework/StateBase.h"
#include "framework/StateID.h"

// Every state class registered as a test found it, put back when the scope
// ends: start-up's registrations made for one test do not reach the next.
class StateCreatorsScope {
public:
    StateCreatorsScope()
    {
        for (uint32_t id = STATE_Undefined + 1; id < STATE_MAX; ++id) {
            const StateBase::Creator creator = StateBase::SetCreator(static_cast<StateID>(id), nullptr);
            StateBase::SetCreator(static_cast<StateID>(id), creator);
            m_saved[id] = creator;
        }
    }
    ~StateCreatorsScope()
    {
        for (uint32_t id = STATE_Undefined + 1; id < STATE_MAX; ++id)
            StateBase::SetCreator(static_cast<StateID>(id), m_saved[id]);
    }
    StateCreatorsScope(const StateCreatorsScope&) = delete;
    StateCreatorsScope& operator=(const StateCreatorsScope&) = delete;

private:
    std::array<StateBase::Creator, STATE_MAX> m_saved{};
};
