#pragma once
#include "foundation/containers.h"
#include "graphics/anim_seq.h"
#include "records/effect_forms.h"

// The run-time forms of the database, built once right after it loads:
// step tables for the animation sequencer from the Anime and Effect lists,
// and the prepared forward and reversed forms of the chara and screen
// effects.
//
// Step tables: frame k of entry i > 0 becomes {cell, duration * 6, lock}
// and the table ends with {-4, 0, 0}, which the sequencer returns as the
// end of the animation; an animation's lock is 1 from its first frame with
// the lock flag on (effect frames have none). Entry 0 is an endless,
// locked loop: every frame becomes {cell, 0, 1} and the table ends with the
// loop step {-2, 0, 1}.

extern AnimTable g_AnimeSequences;
extern AnimTable g_EffectSequences;
extern cVector<CharaEffectForm> g_CharaEffectFormsFwd;
extern cVector<CharaEffectForm> g_CharaEffectFormsRev;
extern cVector<ScrEffectForm> g_ScrEffectFormsFwd;
extern cVector<ScrEffectForm> g_ScrEffectFormsRev;

// out = the step tables of g_Database.m_Animes, entry for entry.
void BuildAnimeSequences(AnimTable& out);
// out = the step tables of g_Database.m_Effects.
void BuildEffectSequences(AnimTable& out);
// Prepares the form of chara effect index from its definition def: variant
// 0 from the entry of g_Database.m_CharaEffects, variant 1 from the entry
// of m_CharaEffectsRev, whose start and end (parameters 2 and 3) are first
// exchanged in place for the kinds 1-16 but blink and translucency (6 and
// 14, whose second parameter is their interval). A kind outside 1-16 gives
// a form that counts the effect's time and changes nothing else.
void PrepareCharaEffectDef(CharaEffectForm& form, cCharaEffectDef& def, int16_t index, int variant);
// The same for screen effects (m_ScrEffects, m_ScrEffectsRev, kinds 1-13).
// The reversed variant exchanges, in the copy, the start and end points of
// a move (parameters 2 and 4, 3 and 5) and start and end (parameters 2 and
// 3) of the kinds 4-7 and 9-13; shakes and blinks have no direction.
void PrepareScreenEffectDef(ScrEffectForm& form, cScrEffectDef& def, int16_t index, int variant);
// Both vectors get one form per entry of g_Database.m_CharaEffects, entry i
// prepared with PrepareCharaEffectDef (i, 0) and (i, 1). The reversed
// preparation rewrites the entries of m_CharaEffectsRev, which must already
// be copies of the loaded list (cDatabase::CopyReversedLists).
void BuildCharaEffectForms(cVector<CharaEffectForm>& forward, cVector<CharaEffectForm>& reversed);
// The same for g_Database.m_ScrEffects with PrepareScreenEffectDef.
void BuildScrEffectForms(cVector<ScrEffectForm>& forward, cVector<ScrEffectForm>& reversed);

// The start-up step after a successful g_Database.Load: the reversed copies
// of the effect lists, then the anime and effect step tables and the
// chara and screen effect forms into the globals above, in that order.
// Every call copies the reversed lists afresh, so the forms never see start
// and end exchanged twice.
void BuildRunTimeForms();
