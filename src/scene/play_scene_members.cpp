/*
 * Feeds one part of the live scene's members to the hash.
 */
#include "scene/play_scene_members.h"

#include "world/world_hash.h"

void HashPlayScene(cStateHash& hash, int part) {
  // No scene, or a part outside 0-5, adds nothing.
  if (const cPlayScene* play = g_lpPlayScene) VisitPlaySceneMembers(hash, *play, part);
}
