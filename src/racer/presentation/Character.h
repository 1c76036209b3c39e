#pragma once

class AnimAudioData;
class BKTDynamicObject;
class Racer;
class RacerSetup;
class ControlData;

// The driver or a passenger of a racer as far as the racer's logic needs
// one: whether it takes part, whether its model was updated this step, and
// the link from its model's animations to the set-up's animation sounds.
class Character {
public:
    // The set-up's ".axml" name must fit this buffer, terminator included.
    static constexpr int kAudioNameLength = 64;

    Character(Racer* racer, RacerSetup* setup, const ControlData* controls);
    ~Character();
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // Once a step while enabled: the model's update is due again.
    void Update();
    // Links the model's animator to the first sound list of "<set-up>.axml"
    // with the set-up's driver tree; false, linking nothing, when the name
    // does not fit, the list is not loaded or has no events.
    bool SetupToUseDynamicObject(BKTDynamicObject* object, RacerSetup* setup);
    // Links the object's animator to the first list of the racer's sound
    // lists ("<set-up name>.axml"), its sounds placed at branch `treeHash`;
    // false when the list is not loaded or empty.
    static bool LinkSoundList(BKTDynamicObject* object, const RacerSetup* setup, uint32_t treeHash);

    AnimAudioData* m_pAnimAudioData = nullptr; // owned
    bool m_bEnabled = true;
    bool m_bDynamicObjectUpdated = false;
};
