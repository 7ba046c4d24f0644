#pragma once
#include <cstdint>
#include <string>

#include "world/game_values.h"

// The code language: one line written by the game author in a code command
// ("コードの実行") or an item's code command, run as an integer statement
// over the numbers of the game (world/game_values.h, through
// g_lpGameValues).
//
// A statement is words separated by spaces (character 32 only):
//   - operators "=", "+", "-", "*", "/", "%": "*", "/" and "%" bind first,
//     then "+" and "-", "=" last, each level from left to right; every value
//     is a 32-bit integer whose overflow wraps around;
//   - variables: a word starting with "C" is common variable atoi(rest), one
//     starting with "S" stage variable atoi(rest);
//   - statuses of a chara: "v1" … "v8", "hp", "sp", "mhp", "msp", "cid",
//     "z", "mark", "sight", "power", "imp", "def", "impd", "stop", "getsc",
//     of the running chara or of the chara an object prefix names: "my.",
//     "tg." and "tg1." … "tg4." (its targets), "pl." (the player's hero);
//     "sys." names no chara;
//   - system values "time", "scrlx", "scrly", "score", "life";
//   - any other word is a constant, atoi of the word ("v2+1" is one word and
//     reads as 0);
//   - "(…)" at the start of a word is worked out first and replaced by its
//     value; "rand(a, b)" is a random number from a to b.
// An assignment holds the value to the range of what it assigns. A failed
// statement shows why in an error box (except for an empty target) and keeps
// the assignments it made before the failure.

class cChara;

enum CodeTokenKind : int32_t {
  CODETOKEN_CONSTANT = 0,
  CODETOKEN_VARIABLE = 1,
  CODETOKEN_STATUS = 2,
  CODETOKEN_SYSTEM = 3,
  CODETOKEN_OPERATOR = 4,
};

// One word of a statement, made into an operand or an operator.
class cCodeToken {
 public:
  cCodeToken() = default;
  // A constant (or a computed value): no storage, range -999999..999999.
  explicit cCodeToken(int32_t value) : m_nValue(value) {}

  // Variables, statuses and system values can be assigned to.
  bool HasStorage() const {
    return m_nKind == CODETOKEN_VARIABLE || m_nKind == CODETOKEN_STATUS || m_nKind == CODETOKEN_SYSTEM;
  }

  int32_t m_nKind = CODETOKEN_CONSTANT;  // CodeTokenKind
  int32_t m_nValue = 0;                  // the operand's value when the word was read
  int32_t* m_lpStorage = nullptr;        // variables: the variable itself
  int32_t m_nOperator = 0;               // operators: index of "=", "+", "-", "*", "/", "%"
  int32_t m_nMin = -999999;              // the range an assignment holds the value to
  int32_t m_nMax = 999999;
  int32_t m_nStatus = 0;        // statuses: CharaStatus
  int32_t m_nVarIndex = 0;      // STATUS_VAR: the chara-variable number (1-8)
  int32_t m_nSystem = 0;        // system values: SystemValue
  cChara* m_lpOwner = nullptr;  // statuses: the chara they belong to
};

// 1 while the statement being run has failed.
extern int32_t g_bCodeError;

// Runs one statement on behalf of a chara; 1 when it ran without error,
// else 0. When it changed the chara's own HP or SP, the gauges show the
// change.
int RunCode(const std::string& text, cChara* chara);
// The value of a statement: its groups "(…)" and "rand(…)" calls worked out
// first, innermost first; 0 after an error.
int ExpandParentheses(const std::string& text, cChara* chara);
// The value of a statement without groups: the value of the last operation,
// or of the last word when there is no operator (0 for no word); 0 after an
// error.
int EvaluateTokens(const std::string& text, cChara* chara);
// value held to [min, max]; returns the new value.
int Clamp(int32_t& value, int32_t min, int32_t max);
