#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers.h"

// The vocabulary of the behaviour scripts: command kinds with their
// parameter counts, trigger kinds, condition kinds, comparisons, key modes,
// flow operations, statuses, state flags and the option lists of the
// command parameters. Every number a flow, command or condition record
// stores uses the numbering of these tables.
//
// All tables are built during static initialisation and never change. At
// run time only the parameter counts of the two command-kind tables are
// read (command validation sizes every command's parameters to them). The
// label lists are the editor's words for each stored value; a label list
// is an array of texts ended by one empty text.

// One command kind: its label and the number of int parameters a command of
// that kind keeps.
struct CmdKindEntry {
  CmdKindEntry(const char* label, int32_t count) : label(label), count(count) {}
  std::string label;
  int32_t count = 0;
};

// Flow-command kinds, the index of g_FlowCmdKinds.
enum FlowCmdKind : int8_t {
  FLOWCMD_NONE = 0,
  FLOWCMD_WAIT = 1,
  FLOWCMD_MOVE_STRAIGHT = 2,
  FLOWCMD_MOVE_GROUND_TURN = 3,
  FLOWCMD_MOVE_CIRCLE = 4,
  FLOWCMD_MOVE_CHARGE = 5,
  FLOWCMD_MOVE_HOMING = 6,
  FLOWCMD_MOVE_AVOID_OFFSCREEN = 7,
  FLOWCMD_MOVE_CANCEL = 8,
  FLOWCMD_TURN = 9,
  FLOWCMD_JUMP = 10,
  FLOWCMD_SHOT = 11,
  FLOWCMD_SWORD = 12,
  FLOWCMD_SUMMON_BLOCK = 13,
  FLOWCMD_SUMMON_CHARA = 14,
  FLOWCMD_SUMMON_ITEM = 15,
  FLOWCMD_FLOW_OPERATION = 16,
  FLOWCMD_STAGE_CLEAR = 17,
  FLOWCMD_GAME_WAIT = 18,
  FLOWCMD_MESSAGE = 19,
  FLOWCMD_WARP = 20,
  FLOWCMD_SET_TARGET = 21,
  FLOWCMD_STATUS_OPERATION = 22,
  FLOWCMD_STATUS_OPERATION2 = 23,
  FLOWCMD_VANISH = 24,
  FLOWCMD_GET_ITEM = 25,
  FLOWCMD_CHANGE_GRAPHIC = 26,
  FLOWCMD_CHANGE_ANIME_SET = 27,
  FLOWCMD_ANIME = 28,
  FLOWCMD_EFFECT = 29,
  FLOWCMD_CHARA_EFFECT = 30,
  FLOWCMD_SCREEN_EFFECT = 31,
  FLOWCMD_PICTURE = 32,
  FLOWCMD_SCREEN_COLOUR = 33,
  FLOWCMD_BACKGROUND = 34,
  FLOWCMD_SOUND = 35,
  FLOWCMD_BGM = 36,
  FLOWCMD_CODE = 37,
  FLOWCMD_ARRANGE = 38,
  FLOWCMD_LOOP = 39,
  FLOWCMD_COUNT = 40,
};

// Item-command kinds, the index of g_ItemCmdKinds. Kind n >= 2 is flow kind
// n + ITEMCMD_FLOW_OFFSET.
enum ItemCmdKind : int8_t {
  ITEMCMD_NONE = 0,
  ITEMCMD_CHANGE_FLOWS = 1,
  ITEMCMD_STAGE_CLEAR = 2,
  ITEMCMD_STATUS_OPERATION = 7,
  ITEMCMD_GET_ITEM = 10,
  ITEMCMD_ARRANGE = 23,
  ITEMCMD_LOOP = 24,
  ITEMCMD_COUNT = 25,
};
inline constexpr int ITEMCMD_FLOW_OFFSET = 15;

// Indexed by FlowCmdKind (40 entries) and ItemCmdKind (25 entries).
extern const cVector<CmdKindEntry> g_FlowCmdKinds;
extern const cVector<CmdKindEntry> g_ItemCmdKinds;

// The event that starts a flow (cFlow::m_cTrigger).
enum TriggerKind : int8_t {
  TRIGGER_ALWAYS = 0,
  TRIGGER_DAMAGED = 1,
  TRIGGER_IMPACTED = 2,
  TRIGGER_DEATH = 3,
  TRIGGER_HIT_CHARA = 4,
  TRIGGER_HIT_BLOCK_CHARA = 5,
  TRIGGER_ON_BLOCK_CHARA = 6,
  TRIGGER_HIT_SHOT = 7,
  TRIGGER_HIT_ITEM = 8,
  TRIGGER_HIT_BLOCK = 9,
  TRIGGER_BLOCK_SIDE = 10,
  TRIGGER_BLOCK_LEFT = 11,
  TRIGGER_BLOCK_RIGHT = 12,
  TRIGGER_BLOCK_VERTICAL = 13,
  TRIGGER_BLOCK_ABOVE = 14,
  TRIGGER_BLOCK_BELOW = 15,
  TRIGGER_RIDDEN_BY_HERO = 16,
  TRIGGER_RIDDEN_BY_CHARA = 17,
  TRIGGER_ATTACK_DAMAGED = 18,
  TRIGGER_ATTACK_IMPACTED = 19,
  TRIGGER_ATTACK_HIT = 20,
  TRIGGER_BEFORE_START = 21,
  TRIGGER_NONE = 22,  // started only by a flow operation
  TRIGGER_COUNT = 23,
};

// cCondItem::m_cCondKind.
enum CondKind : int8_t {
  COND_NONE = 0,
  COND_COMMON_VAR = 1,
  COND_STAGE_VAR = 2,
  COND_CHARA_VAR = 3,
  COND_STATUS = 4,
  COND_STATE_FLAG = 5,  // status 2
  COND_STATE = 6,       // status 3
  COND_DISTANCE = 7,
};

// cCondItem::m_cCompare of variable and status conditions: how the left
// value stands to the right one.
enum CompareOp : int8_t {
  COMPARE_EQUAL = 0,
  COMPARE_NOT_EQUAL = 1,
  COMPARE_AT_LEAST = 2,
  COMPARE_AT_MOST = 3,
  COMPARE_GREATER = 4,
  COMPARE_LESS = 5,
  COMPARE_MULTIPLE = 6,
  COMPARE_NOT_MULTIPLE = 7,
};

// cKeyCond::m_cKeyMode.
enum KeyCondMode : int8_t {
  KEYCOND_ALL = 0,
  KEYCOND_ANY = 1,
  KEYCOND_ONE = 2,
};

// One key state of a cKeyCond.
enum KeyState : int8_t {
  KEYSTATE_UNTESTED = 0,
  KEYSTATE_PRESSED = 1,
  KEYSTATE_RELEASED = 2,
};

// Parameter 0 of the flow operation (kind 16).
enum FlowOp : int8_t {
  FLOWOP_START = 0,
  FLOWOP_END = 1,
  FLOWOP_PAUSE = 2,
  FLOWOP_RESUME = 3,
  FLOWOP_DELETE = 4,
  FLOWOP_STOP_FOREVER = 5,
};

// Parameter 2 of the arrange command (kind 38).
enum ArrangeOp : int8_t {
  ARRANGE_SET = 0,
  ARRANGE_ADD = 1,
  ARRANGE_SUB = 2,
  ARRANGE_MUL = 3,
  ARRANGE_DIV = 4,
  ARRANGE_MOD = 5,
  ARRANGE_PERCENT = 6,
};

// One chara status or system value: its label, the range of its value and
// the range of one change.
struct StatusDefEntry {
  StatusDefEntry(const char* label, int32_t valueMin, int32_t valueMax, int32_t changeMin, int32_t changeMax)
      : label(label), valueMin(valueMin), valueMax(valueMax), changeMin(changeMin), changeMax(changeMax) {}
  std::string label;
  int32_t valueMin = 0;
  int32_t valueMax = 0;
  int32_t changeMin = 0;
  int32_t changeMax = 0;
};

// One state flag of a chara: its label, range, default and the labels of
// its values (copied from a label list up to its empty end).
struct StateFlagEntry {
  StateFlagEntry() = default;
  StateFlagEntry(const char* label, int32_t minimum, int32_t maximum, int32_t defaultValue, const char* const* options);
  std::string label;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t defaultValue = 0;
  std::vector<std::string> options;
};

// The 15 chara statuses (index = cCondItem::m_cStatus for an object), the 5
// system values (for the object "system") and the 7 state flags.
extern const cVector<StatusDefEntry> g_StatusDefs;
extern const cVector<StatusDefEntry> g_SystemValueDefs;
extern const cVector<StateFlagEntry> g_StateFlagDefs;

// ---- Label lists (editor vocabulary), each ended by "" ----------------------
namespace flow_labels {
extern const char* const kTriggers[];
extern const char* const kCondKinds[];  // kind n at index n - 1 (kind 0 has none)
extern const char* const kCompareOps[];
extern const char* const kKeyCondModes[];
extern const char* const kKeyStates[];
extern const char* const kFlowOps[];
extern const char* const kFlowOpScopes[];
extern const char* const kFlowOpObjects[];
extern const char* const kArrangeOps[];
extern const char* const kStates[];
extern const char* const kFlowIds[];        // "-", then A-Z
extern const char* const kFlowIdFilters[];  // "全て", then A-Z
extern const char* const kFlowGroups[];     // "-", then a-z
extern const char* const kObjects[];
extern const char* const kObjectsWithSystem[];
extern const char* const kHeroObjects[];
extern const char* const kHeroObjectsWithSystem[];
extern const char* const kCondCombinations[];
extern const char* const kDistanceShapes[];
extern const char* const kDistanceRanges[];
extern const char* const kCondDisplay[];
extern const char* const kStatusLeftSides[];
extern const char* const kStatusRightSides[];
extern const char* const kVarKinds[];
extern const char* const kStatusChangeModes[];
extern const char* const kStageClearDestinations[];
extern const char* const kStageClearFacings[];
extern const char* const kMessagePositions[];
extern const char* const kMessageDurations[];
extern const char* const kTargetKinds[];
extern const char* const kTargetSearchRanges[];
extern const char* const kTargetNotFound[];
extern const char* const kVanishWhat[];
extern const char* const kRanges[];
extern const char* const kPalettes[];
extern const char* const kCommonPaletteOnly[];
extern const char* const kPicturePositions[];
extern const char* const kPictureDurations[];
extern const char* const kAnimeRunModes[];
extern const char* const kShowHide[];
extern const char* const kVarKindsWithChara[];
extern const char* const kFacingChanges[];
extern const char* const kJumpHeights[];
extern const char* const kCharaVarNames[];
extern const char* const kCompareWords[];
extern const char* const kCondWords[];
extern const char* const kFlowChangeOps[];
extern const char* const kFlowChangeIds[];  // "全て削除", then A-Z

// Number of labels before the ending "".
int CountLabels(const char* const* labels);
}  // namespace flow_labels
