#pragma once
// Every member of the world's objects, listed once: the world hash
// (world_hash.cpp) walks these lists, and the world tests hold each list
// to its object's layout, so that a member added to an object and not
// listed here fails a test. A visitor v is given each member as one of
//   v(m)          state: a value, a record of values, a list of them, or an
//                 object with a list of its own here
//   v.Link(p)     a pointer to a chara or a shot (its serial counts)
//   v.Cell(p)     a pointer to a cell of the block map (its index counts)
//   v.Fields(r)   the members a record describes for its files (cRecord);
//                 v.FieldsAndTexts(r) the same with its texts
//   v.Base(b)     the members of a base class
//   v.Skip(m)     not state that can part two runs; the comment says why
//   v.Scene(part) (in the world's list) the play scene's members of that part.
// Pointers into an object's own lists or into the game's data are skipped:
// they follow members that are listed (an index, a number, a kind).
#include "foundation/cursor.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/shot.h"
#include "playerdata/save_data.h"
#include "records/stage/progress.h"

template <class V>
void VisitMembers(V& v, const DRect& o) {
  v(o.left), v(o.top), v(o.right), v(o.bottom);
}

template <class V>
void VisitMembers(V& v, const TileRect& o) {
  v(o.left), v(o.top), v(o.right), v(o.bottom);
}

template <class V>
void VisitMembers(V& v, const cHitRect& o) {
  v(o.left), v(o.top), v(o.right), v(o.bottom);
  v(o.nOffsetX), v(o.nOffsetY), v(o.nWidth), v(o.nHeight);
  v(o.nBaseOffsetX), v(o.nBaseOffsetY), v(o.nBaseWidth), v(o.nBaseHeight);
}

template <class V>
void VisitMembers(V& v, const ANIMSTEP& o) {
  v(o.value), v(o.duration), v(o.lock);
}

template <class V>
void VisitMembers(V& v, const cAnimSeq& o) {
  // Built from the owner's animation set or graphic, which are listed.
  v.Skip(o.m_Anims);
  v(o.m_nAnim), v(o.m_nStep), v(o.m_nTick);
}

template <class V>
void VisitMembers(V& v, const cGameObject& o) {
  v(o.m_rcBody);
  v(o.m_rcScreen);
  v(o.m_bRemoved), v(o.m_bPresent), v(o.m_bOnScreen), v(o.m_nLifetime), v(o.m_bFlying), v(o.m_bScrollSync);
  v(o.m_nFrameX), v(o.m_nFrameY), v(o.m_nFrameW), v(o.m_nFrameH);
  v(o.m_bAppearLatch), v(o.m_nBlockContact);
  v(o.m_nSerial), v(o.m_nFacing), v(o.m_nSpawnNo), v(o.m_nGraphic), v(o.m_nOperator), v(o.m_nPlayerNo);
  v(o.m_nGroup);
  v(o.m_Anime);
  v(o.m_rcTile);
  v(o.m_dVX), v(o.m_dVY), v(o.m_dInertiaX), v(o.m_dInertiaY), v(o.m_dFriction), v(o.m_bFrictionX), v(o.m_bFrictionY);
  v(o.m_nWidth), v(o.m_nHeight), v(o.m_nBaseWidth), v(o.m_nBaseHeight);
  v(o.m_nBaseFrameX), v(o.m_nBaseFrameY), v(o.m_nBaseFrameW), v(o.m_nBaseFrameH);
  v(o.m_nScale);
}

template <class V>
void VisitMembers(V& v, const cCondItem& o) {
  v.Fields(o);
}

template <class V>
void VisitMembers(V& v, const cCharaDef& o) {
  v.Fields(o);
  v(o.m_Conds);
  v(o.m_X), v(o.m_Y), v(o.m_CarriedItem);
  // The chara's copy of its flows changes only by arrangements, whose
  // requests are hashed while they wait (the flow states and the hero);
  // the commands themselves are too many to walk every frame.
  v.Skip(o.m_Flows);
  // Copied from the stage at set-up; no command changes them.
  v.Skip(o.m_InheritFlags);
}

template <class V>
void VisitMembers(V& v, const cItemDef& o) {
  v.Fields(o);
  v(o.m_Conds);
  v(o.m_X), v(o.m_Y);
  // Copied from the stage at set-up; no command changes them.
  v.Skip(o.m_Commands), v.Skip(o.m_InheritFlags);
}

template <class V>
void VisitMembers(V& v, const cEdShot& o) {
  v.Fields(o);
}

template <class V>
void VisitMembers(V& v, const cEdMove& o) {
  v.Fields(o);
}

// A queued command: its values and parameters, and those of its move or
// shot; the flows it hands on are counted.
template <class V>
void VisitMembers(V& v, const cFlowItem& o) {
  v.FieldsAndTexts(o);
  v(o.m_vParam);
  if (o.m_spMove) v(*o.m_spMove);
  if (o.m_spShot) v(*o.m_spShot);
  v.Skip(o.m_spMove), v.Skip(o.m_spShot);
  v.Skip(o.m_spCondList);  // conditions of a command: read, never written
  v(o.m_vFlow.size());
  v.Skip(o.m_vFlow);
}

template <class V>
void VisitMembers(V& v, const cFlowItemState& o) {
  v.Skip(o.m_lpItem);  // the state's own command, by its place in the flow
  v(o.m_bDone), v(o.m_nUseTime), v(o.m_nRemaining), v(o.m_nFacingRequest), v(o.m_nStepCount), v(o.m_bStarted);
  v(o.m_nPrevFacing), v(o.m_cDirection);
  v(o.m_dSpeed), v(o.m_dVX), v(o.m_dVY), v(o.m_dMaxInertiaSpeed);
  v(o.m_nTargetOffsetX), v(o.m_nTargetOffsetY), v(o.m_nAngle), v(o.m_nMoveParam), v(o.m_nStartAngle), v(o.m_nEndAngle);
  v(o.m_dPhaseX), v(o.m_dPhaseY), v(o.m_dMaxCarriedSpeed);
  v(o.m_PosQueue);
}

template <class V>
void VisitMembers(V& v, const ANIMCUE& o) {
  v(o.nStart), v(o.nStart2), v(o.nAnime), v(o.nSkip), v(o.nLength), v(o.nCmdTime), v(o.bHold);
}

template <class V>
void VisitMembers(V& v, const cFlowState& o) {
  v.Skip(o.m_lpFlow);  // the chara's own flow, by m_nIndex
  v(o.m_ItemStates);
  v(o.m_nFlowTrigger), v(o.m_nSerial), v(o.m_nCurItem), v(o.m_nStepCount), v(o.m_nRunCount);
  v(o.m_bRunning), v(o.m_bPaused), v(o.m_bHalted), v(o.m_bStartedThisFrame), v(o.m_bExamined), v(o.m_bAbort);
  v(o.m_bAnimCues);
  v(o.m_AnimCues);
  v(o.m_bRemove), v(o.m_nIndex), v(o.m_bMessageChain), v(o.m_nInputDir), v(o.m_bLatched);
  v.Skip(o.m_KeyConds);  // the flow's own key conditions
  v(o.m_bKeyHeld), v(o.m_bKeyEdge);
  v(o.m_Arranges);
}

template <class V>
void VisitMembers(V& v, const HITIMMUNITY& o) {
  v(o.nKey), v(o.nCountdown);
}

template <class V>
void VisitMembers(V& v, const CHARAGAUGE& o) {
  v(o.nCountdown), v(o.dChange), v(o.dStep), v(o.nBar);
}

template <class V>
void VisitMembers(V& v, const cAttachedAnime& o) {
  v(o.anime), v(o.nAnime), v(o.bShow), v(o.nCountdown), v(o.nLength), v(o.nKey), v(o.bPaused);
}

template <class V>
void VisitMembers(V& v, const CharaEffectForm& o) {
  v(o.nNumber);
  v.Skip(o.lpDef);  // the definition of nNumber
  v(o.nRunMode), v(o.bRepeat), v(o.bReversed), v(o.nRestart), v(o.nStart), v(o.nEnd);
  v(o.dValue), v(o.dStep), v(o.dCounter), v(o.nDuration), v(o.nPhase), v(o.bBlink);
}

template <class V>
void VisitMembers(V& v, const cCharaEffect& o) {
  v.Base(static_cast<const CharaEffectForm&>(o));
}

template <class V>
void VisitMembers(V& v, const CHARALINK& o) {
  v.Link(o.lpChara), v(o.nKind);
}

template <class V>
void VisitMembers(V& v, const SHOTLINK& o) {
  v.Link(o.lpShot), v(o.nKind);
}

template <class V>
void VisitMembers(V& v, const cChara& o) {
  v.Base(static_cast<const cGameObject&>(o));
  v(o.m_bDead), v(o.m_bActive), v(o.m_bJumping), v(o.m_bInAir), v(o.m_nInvincible);
  v(o.m_bRangeIgnoreX), v(o.m_bRangeIgnoreY), v(o.m_bAppearedOnce);
  v(o.m_bHitLeft), v(o.m_bHitRight), v(o.m_bHitTop), v(o.m_bHitBottom);
  v(o.m_HitImmunity);
  v(o.m_SavedPos);
  v(o.m_FlowStates);
  v(o.m_bGroupReleasePending), v(o.m_bFlowRemovalPending);
  v(o.m_bAnimeRequest), v(o.m_nAnimeRequest), v(o.m_nAnimeRequestPriority), v(o.m_bHidden);
  v(o.m_dKnockbackVX), v(o.m_dKnockbackVY), v(o.m_bKnockedBack), v(o.m_dPrevKnockbackVY);
  v(o.m_bHoldGravity), v(o.m_bJumped), v(o.m_bJumpBlocked), v(o.m_bFloorContact);
  v.Cell(o.m_lpFloorCell), v.Cell(o.m_lpLandingCell);
  v(o.m_bWarpMark1), v(o.m_bWarpMark2), v(o.m_nScaleSettle), v(o.m_bPushedByChara), v(o.m_bOnChara);
  v(o.m_nHP), v(o.m_bVanish), v(o.m_bGroupStartedSet);
  v(o.m_BodyRect), v(o.m_ShotRect);
  v(o.m_Def);
  v(o.m_nFloorJumpTime), v(o.m_bNoJumpFloor), v(o.m_nFloorTimer), v(o.m_nFloorMode), v(o.m_dFloorAmount);
  v(o.m_nBlockItemLock), v(o.m_nBlockOverlap), v(o.m_nSightDots), v(o.m_nWallSide), v(o.m_nContactState);
  v.Cell(o.m_lpPrevLandingCell);
  for (cChara* target : o.m_Targets) v.Link(target);
  v.Skip(o.m_Targets);  // walked above, by serial
  v.Link(o.m_lpParent);
  v(o.m_BackLinks), v(o.m_ShotLinks);
  v(o.m_bAttackForParent), v(o.m_nParentFlowId), v(o.m_nNextFlowSerial);
  v(o.m_GroupBusy), v(o.m_GroupRelease), v(o.m_GroupStarted);
  v(o.m_dStartX), v(o.m_dStartY);
  v(o.m_bLockScreenX), v(o.m_bLockScreenY), v(o.m_nLockScreenX), v(o.m_nLockScreenY);
  v(o.m_nDyingFrames), v(o.m_nRiddenSerial), v(o.m_RiddenBox);
  v(o.m_HPGauge), v(o.m_nSP), v(o.m_SPGauge);
  v(o.m_Vars);
  v(o.m_Animes);
  v(o.m_CharaEffect);
  v(o.m_nSummonExtra);
}

template <class V>
void VisitMembers(V& v, const HITBOX& o) {
  v(o.nType), v(o.nStyle), v(o.nColour), v(o.x), v(o.y), v(o.nWidth), v(o.nHeight), v(o.nCycle);
}

template <class V>
void VisitMembers(V& v, const cHero& o) {
  v.Base(static_cast<const cChara&>(o));
  v(o.m_bJumpReady), v(o.m_dFloorBrake), v(o.m_bJumpedThisUpdate), v(o.m_bIgnoreDirKeys), v(o.m_bIgnoreButtons);
  v(o.m_nPrevFacing), v(o.m_bModeHold), v(o.m_ModeHoldPos), v(o.m_bModeHoldRestore);
  v(o.m_TouchingItems);
  v(o.m_nHeroFrameCount);
  v(o.m_ItemRect);
  v(o.m_HitBoxes);
  v(o.m_QueuedItemCmds);
  v(o.m_Arranges);
  v.Skip(o.m_lpInput);   // the input, which is not the world's
  v.Skip(o.m_lpVision);  // a drawing surface
}

template <class V>
void VisitMembers(V& v, const cItem& o) {
  v.Base(static_cast<const cGameObject&>(o));
  v(o.m_Def);
  v(o.m_bCarried);
}

template <class V>
void VisitMembers(V& v, const cComputerChara& o) {
  v.Base(static_cast<const cChara&>(o));
  v(o.m_DropItem != nullptr);
  if (o.m_DropItem) v(*o.m_DropItem);
  v.Skip(o.m_DropItem);  // walked above
  v(o.m_bShowDropIcon), v(o.m_nIconFrame);
}

template <class V>
void VisitMembers(V& v, const cShot& o) {
  v.Base(static_cast<const cGameObject&>(o));
  v(o.m_nOwnerSerial), v(o.m_bShot), v(o.m_nRangeLeft), v(o.m_nLifeLeft), v(o.m_nTick), v(o.m_nSwordFrame);
  v(o.m_dAccel), v(o.m_dMoveSpeed), v(o.m_dBaseVX), v(o.m_dBaseVY);
  v(o.m_bAccel), v(o.m_nMoveStart), v(o.m_nMoveEnd), v(o.m_bMoveDone);
  v(o.m_dWavePhase), v(o.m_dWaveSin), v(o.m_dWaveCos);
  v(o.m_rcHit);
  v(o.m_HitCharas);
  v(o.m_EdShot);
  v.Link(o.m_pTarget), v.Link(o.m_pOwner);
  v(o.m_bErasePending), v(o.m_bAttack), v(o.m_nAttackFlowId);
}

template <class V>
void VisitMembers(V& v, const cScrollAxis& o) {
  v(o.m_dPos), v(o.m_bAtBound), v(o.m_nAxis), v(o.m_nView), v(o.m_nMin), v(o.m_nMax), v(o.m_nBaseMin);
  v(o.m_nBaseMax), v(o.m_nMargin), v(o.m_nPixelExtent), v(o.m_nSize), v(o.m_nPitch), v(o.m_nShift);
  v(o.m_dSpeed), v(o.m_bAutoScroll);
}

template <class V>
void VisitMembers(V& v, const ScrEffectForm& o) {
  v(o.nNumber);
  v.Skip(o.lpDef);  // the definition of nNumber
  v(o.nRunMode), v(o.bRepeat), v(o.bReversed), v(o.nRestart), v(o.nStart), v(o.nEnd), v(o.dValue), v(o.dStep);
  v(o.bCounterMode), v(o.nParam1), v(o.nParam2), v(o.dCounter), v(o.nDuration);
}

template <class V>
void VisitMembers(V& v, const cScreenEffect& o) {
  v.Base(static_cast<const ScrEffectForm&>(o));
  v(o.nState1), v(o.nState2);
}

template <class V>
void VisitMembers(V& v, const WAITREQUEST& o) {
  v(o.nKind), v(o.nDelay), v(o.bWaitKey), v(o.nFrames);
}

// The world's own members; the objects in its lists and the global lists
// are walked by the hash itself. v.Scene(part) is where the members of the
// play scene standing on the world are taken, part by part
// (scene/play_scene_members.h): the hash of a frame is the same stream of
// values, whichever of the two objects holds a member.
template <class V>
void VisitMembers(V& v, const cPlayWorld& o) {
  v.Scene(0);
  v(o.m_nStageResult);
  v(o.m_ScrollX), v(o.m_ScrollY);
  v.Skip(o.m_Shots);  // walked by the hash, shot by shot
  // The per-group lists hold the charas and shots walked above, in
  // creation order: their order is that of the world lists.
  v.Skip(o.m_GroupCharas), v.Skip(o.m_GroupShots);
  // Texts, effects and pictures are shown; the world never reads them.
  v.Skip(o.m_Texts), v.Skip(o.m_Effects), v.Skip(o.m_Pictures);
  v(o.m_ScreenEffect);
  v.Skip(o.m_ScreenColor);  // drawn only
  v(o.m_Wait);
  v.Skip(o.m_bQuit);  // the program is closing
  // Set and cleared within a sub-step by the flow runtime.
  v.Skip(o.m_lpCurChara), v.Skip(o.m_lpCurFlowState), v.Skip(o.m_lpCurItemState);
  v(o.m_bItemMessageChained), v.Scene(1), v(o.m_nSubStep), v.Scene(2);
  v(o.m_ContactSchedule);
  v(o.m_nTimeRemaining), v(o.m_bNoTimeLimit), v.Scene(3), v(o.m_bCheckDeaths);
  v(o.m_StageVars), v(o.m_LinkFlags);
  v(o.m_nObjectSerial), v(o.m_nItemSerial), v(o.m_nShotSerial);
  v.Scene(4);
  v(o.m_ToggledCells);
  v(o.m_nFrameCount), v(o.m_nNextStage), v(o.m_strNextStage);
  v.Scene(5);
  v(o.m_bInContact), v(o.m_bBroadPhase);
  // Caches of the broad phase and the list walks, rebuilt from the lists.
  v.Skip(o.m_ContactStore), v.Skip(o.m_BlockCharas), v.Skip(o.m_bBlockCharasKept), v.Skip(o.m_BlockCharasOf);
  v.Skip(o.m_nCharaListChanges), v.Skip(o.m_ActiveCharas), v.Skip(o.m_ActiveCharasLast), v.Skip(o.m_ActiveCharasOf);
  v.Skip(o.m_CharaOrder), v.Skip(o.m_CharaOrderLast), v.Skip(o.m_CharaOrderOf);
  v(o.m_nRemovalsPending);
}

template <class V>
void VisitMembers(V& v, const cBlockCell& o) {
  v.Fields(o);
  v(o.m_Conds);
  v(o.m_X), v(o.m_Y);
  v.Skip(o.m_InheritFlags);  // copied from the stage
  v(o.m_CondMet);
}

template <class V>
void VisitMembers(V& v, const CursorPos& o) {
  v(o.nColumn), v(o.nRow), v(o.nX), v(o.nY);
}

template <class V>
void VisitMembers(V& v, const cCharaStatus& o) {
  v.Fields(o);
  v(o.m_Def);
  v(o.m_nCarry11), v(o.m_nCarry12), v(o.m_nCarryTime), v(o.m_nCarryLives), v(o.m_nCarryBgm);
}

template <class V>
void VisitMembers(V& v, const cBestScore& o) {
  v.FieldsAndTexts(o);
}

template <class V>
void VisitMembers(V& v, const cIntPair& o) {
  v.FieldsAndTexts(o);
}

// The progress: the front end's map position, chosen stage and carried
// statuses, and the score, lives and variables of play.
template <class V>
void VisitMembers(V& v, const cSaveData& o) {
  v(o.m_bStatusStored), v(o.m_CarryFlags), v(o.m_CharaStatus), v(o.m_nMapX), v(o.m_nMapY);
  v.Skip(o.m_pStageNode);  // the node at the map position
  v(o.m_nStageNodeSlot), v(o.m_Flags), v(o.m_nRound), v(o.m_Vars), v(o.m_strStageName), v(o.m_strBaseName);
  v(o.m_StageKey), v(o.m_nStage), v(o.m_nPart), v(o.m_nLives), v(o.m_nLivesLeft), v(o.m_nStageScore);
  v(o.m_nScore), v(o.m_nTotalScore), v(o.m_nSumTimeLeft), v(o.m_nSumPlayTime), v(o.m_nSumHpLeft);
  v(o.m_nSumSpLeft), v(o.m_bPartSet), v(o.m_nBgmNo), v(o.m_nBgmParam), v(o.m_nMapDir), v(o.m_bStepBack);
  v(o.m_PrevCell), v(o.m_BestScores), v(o.m_nReached), v(o.m_StageRecords), v(o.m_VarsSnapshot);
  v(o.m_nLivesSnapshot), v(o.m_nScoreSnapshot), v(o.m_nSlot), v(o.m_bAutoSave);
  v.Skip(o.m_SaveTime);  // the wall clock at the last save
  v(o.m_strName), v(o.m_nRecordView), v(o.m_nRankingKind), v(o.m_bMapEvent), v(o.m_MapEvent);
}
