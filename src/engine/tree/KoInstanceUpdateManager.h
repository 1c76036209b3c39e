#pragma once

class KoRenderInstance;

// The per-frame update list: instances whose emitters or camera-facing
// branches need a step each frame, linked through their list hooks.
class KoInstanceUpdateManager {
public:
    struct List {
        KoRenderInstance* head = nullptr;
        KoRenderInstance* tail = nullptr;
    };

    static void Initialise() {}
    // Appends at the tail.
    static void Add(KoRenderInstance* instance);
    // Does nothing for an instance that is not listed.
    static void Remove(KoRenderInstance* instance);
    // StaticUpdate of every listed instance, head to tail.
    static void FrameUpdate(const float fTimeStep);

    static List ms_UpdateList;
};
