#pragma once

class VisManager;

// Links the track's animated scenery to the sounds of its animations, held
// in "<music code>.axml" when that resource is loaded: each animator takes
// the list's entry named after its tree's root branch, its sounds following
// the entry's branch.
void LinkTrackAnimationSounds(const VisManager& vis);
