#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "records/cond.h"
#include "records/ed_move.h"
#include "records/ed_shot.h"
#include "records/flow_refs.h"
#include "records/flow_vocab.h"
#include "foundation/containers.h"
#include "records/record.h"
#include "records/record_list.h"

// Flows and commands: the behaviour scripts that chara definitions, item
// definitions, stages, save slots and commands themselves carry.
//
// A flow (cFlow) is a trigger, start conditions, an optional key-input
// sequence and a list of commands. A command (cFlowItem) is one step of a
// flow, or one command of an item (m_cList 1, item kinds: item kind n >= 2 is
// flow kind n + 15). Both load every older data version, migrating on the
// way, validate themselves against the loaded database after loading and
// before saving, and always save the current form.
//
// Copies are deep: copying a command gives it sub-records of its own, so a
// chara's copy of its flows can be changed (arrangements, the jump's use
// time) without touching the definition it came from.

class cFlow;

// One command.
//
// File form: the generic block (fields list i8, kind i8, use time i16, use
// time clone i16, parallel i8, sound i16, sound on screen i8, anime i16;
// string text), then:
//   int32 presence flag and, when 1, the cEdMove record;
//   int32 presence flag and, when 1, the cEdShot record;
//   from version 764: int32 presence flag and, when 1, the cCondList record;
//   int32 n and n cFlow records (the carried flows);
//   int32 n and n int32 parameters (n <= 0 keeps the parameters held).
class cFlowItem : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cFlowItem)

  // Every field 0, no text, no sub-records, no parameters or flows; the
  // start sound limited to the screen.
  cFlowItem();
  // Copies are deep (new sub-records and flows of the copy's own). Defined
  // where cFlow is complete.
  cFlowItem(const cFlowItem&);
  cFlowItem(cFlowItem&&) noexcept;
  cFlowItem& operator=(const cFlowItem&);
  cFlowItem& operator=(cFlowItem&&) noexcept;
  ~cFlowItem() override;
  void SetupFields(int version) override;
  // Reads one command of the file's version: the record, the parameter
  // migrations of older versions, the purge of carried flows marked deleted
  // (unless KeepDeletedFlows()), then Validate. 0 for a short or corrupt
  // file (also for carried flows nested unreasonably deep).
  int Load(std::FILE* file) override;
  // Validate, then the current form.
  void Save(std::FILE* file) override;

  // Normalises the command: animation and sound numbers that are not
  // database entries become 0; the parameters are sized to the kind's count
  // (g_FlowCmdKinds or g_ItemCmdKinds); database references in the
  // parameters are reset (a sword command also takes its use time from its
  // sword type); then every carried flow validates.
  void Validate();
  // Resets palette references that point outside the common or the stage
  // palette (shot and sword item references, summoned definitions, the item
  // of an item acquisition), then does the same in every carried flow.
  void ValidatePaletteRefs(const PaletteSizes& common, const PaletteSizes& stage);

  // The kind as a flow-command kind: the kind itself for a flow command,
  // kind + 15 for an item command.
  int FlowKind() const { return m_cList == 1 ? m_cKind + ITEMCMD_FLOW_OFFSET : m_cKind; }

  // What every sub-step of a running command reads comes first.
  int8_t m_cList = 0;              // 0 flow command, 1 item command
  int8_t m_cKind = 0;              // FlowCmdKind or ItemCmdKind
  int8_t m_bParallel = 0;          // the flow goes on while the command runs
  int16_t m_sUseTime = 0;          // tenths of a second
  int16_t m_sUseTimeClone = 0;     // added per unit of the chara's instance number
  int16_t m_sSound = 0;            // Sound entry played at the start; 0 none
  int8_t m_bSoundOnScreen = 0;     // the start sound only while on the screen
  int16_t m_sAnime = 0;            // Anime entry; 0 none
  cOwnedRecord<cEdMove> m_spMove;  // move commands 2-7 and the warp
  cOwnedRecord<cEdShot> m_spShot;  // shot, sword and summon commands 11-15
  cVector<int32_t> m_vParam;
  std::string m_strText;
  cOwnedRecord<cCondList> m_spCondList;
  cVector<cFlow> m_vFlow;  // flows the command hands on

 private:
  void MigrateParams(int version);
};

// A command list. The commands come from the world pool: a chara's copies of
// its flows' commands are walked every update, next to those of the charas
// made before and after it.
using cFlowItems = cVector<cFlowItem, cPoolAllocator<cFlowItem>>;

// One flow.
//
// File form: the generic block (fields ID i8, group i8, deleted i8, cond
// mode i8, latch i8, trigger i8, [v >= 762] source to target i8,
// [v >= 767] source target i8, key interval i8, key repeat i8; the name
// string from version 676), then the counted conditions, the counted key
// conditions and the counted commands.
class cFlow : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cFlow)

  // Every field 0 and every list empty.
  cFlow();
  void SetupFields(int version) override;
  // Reads one flow of the file's version, renumbers the trigger of older
  // versions, drops the name (the player keeps none) and validates.
  int Load(std::FILE* file) override;
  // Validate, then the current form.
  void Save(std::FILE* file) override;
  void Validate();
  void ValidatePaletteRefs(const PaletteSizes& common, const PaletteSizes& stage);

  std::string m_strName;  // editor name; empty after every load
  int8_t m_cID = 0;       // 0 none, 1-26 A-Z
  int8_t m_cGroup = 0;    // 0 none, 1-26 a-z
  int8_t m_bDeleted = 0;
  cVector<cCondItem> m_vCond;  // start conditions
  int8_t m_cCondMode = 0;      // 0 all must hold, 1 one or more
  int8_t m_bCondLatch = 0;     // conditions that held once hold for the flow state
  int8_t m_cTrigger = 0;       // TriggerKind
  int8_t m_bSourceToTarget = 0;
  int8_t m_cSourceTarget = 0;  // target slot 0-3
  int8_t m_cKeyInterval = 0;   // frames allowed between two key steps
  int8_t m_bKeyRepeat = 0;
  cVector<cKeyCond> m_vKeyCond;
  cFlowItems m_vItem;
};

// List readers: an int32 count, then each element read in place into a list
// of that many default elements (records/record_list.h). 1 or 0.
int LoadFlows(cVector<cFlow>& target, std::FILE* file);
int LoadFlowItems(cFlowItems& target, std::FILE* file);

// Removes every flow marked deleted; the others keep their order.
void PurgeDeletedFlows(std::vector<cFlow>& flows);
