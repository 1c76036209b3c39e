#pragma once

// A developer-tool mode that the front-end scripts create by name and drive
// phase by phase: entered once, updated each logic step until OnUpdate
// answers 1 (the script then leaves it), drawn each frame, left once.
class IStateObject {
public:
    virtual ~IStateObject() = default;
    virtual void OnEnter() {}
    virtual int OnUpdate() { return 0; }
    virtual void OnPrepareForRendering() {}
    virtual void OnRender() {}
    virtual void OnRenderShadows() {}
    virtual void OnExit() {}
};
