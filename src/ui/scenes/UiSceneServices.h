#pragma once

class CSceneEntry;

// What the UI runtime asks of the game about its scenes. The application
// installs its answers at start-up; until then, and in tests, a created
// scene is left as the runtime made it.
class UiSceneServices {
public:
    virtual ~UiSceneServices() = default;

    // The services in force: the installed ones, else these defaults.
    static UiSceneServices& Get() { return *s_pCurrent; }
    // Installs `services` (null restores the defaults); not owned.
    static void Set(UiSceneServices* services) { s_pCurrent = services != nullptr ? services : &s_neutral; }

    // A scene just created, its objects made and bound: the game gives its
    // particle systems their emitters (the runtime attaches none).
    virtual void SceneCreated(CSceneEntry&) {}

private:
    static UiSceneServices s_neutral;
    static UiSceneServices* s_pCurrent;
};
