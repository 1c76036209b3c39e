#pragma once

#include "devtools/viewers/IStateObject.h"

class KoFreeCam;
class KoInstanceAnimator;
class KoRenderInstance;

// The render test: every model of "Machine.Forest" (Resource/Machine.zif)
// shown with its "Auto" clip running, and two free cameras, views 0 and 1,
// flown by controllers 0 and 1. Start on the master controller leaves.
class RenderTestState : public IStateObject {
public:
    RenderTestState() = default;
    ~RenderTestState() override = default;
    RenderTestState(const RenderTestState&) = delete;
    RenderTestState& operator=(const RenderTestState&) = delete;

    void OnEnter() override;
    int OnUpdate() override;
    void OnRender() override;
    void OnRenderShadows() override;
    void OnExit() override;

    KoRenderInstance* mpRenderInstance = nullptr; // the chain of instances
    KoInstanceAnimator* mpAnimator = nullptr;     // the chain of their animators
};

// The two cameras, kept between runs until the next enter resets them.
extern KoFreeCam sFreeCam1;
extern KoFreeCam sFreeCam2;
