#pragma once

// For tests of the play scene (play_scene.h).
namespace play_scene::testing {

// The replay keys as at the start of a run: the refusal of an empty
// recording is not held back by one refused before.
void ResetReplayKeyLock();

}  // namespace play_scene::testing
