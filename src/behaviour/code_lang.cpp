#include "behaviour/code_lang.h"

#include <algorithm>
#include <vector>

#include "world/status_ops.h"
#include "foundation/containers.h"
#include "foundation/int32_math.h"
#include "foundation/msgbox.h"
#include "foundation/random.h"
#include "foundation/sjis_literal.h"
#include "records/system_data.h"

int32_t g_bCodeError = 0;

namespace {

// Name tables, each ended by an empty name.
const char* const kFunctionNames[] = {"rand", ""};
const char* const kOperatorNames[] = {"=", "+", "-", "*", "/", "%", ""};
// Binding level of each operator: level 0 is applied first.
const int kOperatorLevels[] = {2, 1, 1, 0, 0, 0};
const char* const kObjectNames[] = {"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys", ""};
const char* const kStatusNames[] = {"v1",    "v2",  "v3",  "v4",   "v5",   "v6",    "v7",   "v8",
                                    "hp",    "sp",  "mhp", "msp",  "cid",  "z",     "mark", "sight",
                                    "power", "imp", "def", "impd", "stop", "getsc", ""};
const char* const kSystemNames[] = {"time", "scrlx", "scrly", "score", "life", ""};

enum CodeOperator { OP_ASSIGN = 0, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM };
enum CodeObject { OBJ_MY = 0, OBJ_TG, OBJ_TG1, OBJ_TG2, OBJ_TG3, OBJ_TG4, OBJ_PL, OBJ_SYS };
constexpr int kLowestLevel = 2;
// Chara variables v1-v8 come first in the status names; the other names
// follow in the order of the statuses from HP on.
constexpr int kCharaVarNames = 8;

// Groups nested deeper than this are refused: every level is worked out by
// a call of its own, and a statement must not run the game thread out of
// stack.
constexpr int kMaxNesting = 1000;

int FindName(const char* const* names, const std::string& word) {
  for (int i = 0; names[i][0]; ++i)
    if (word == names[i]) return i;
  return -1;
}

// Marks the statement as failed; the failing call's value is 0.
int Fail() {
  g_bCodeError = 1;
  return 0;
}

// The text up to its first NUL: statements are C strings.
std::string CutAtNul(const std::string& text) { return std::string(text.c_str()); }

// The chara an object prefix names. false when the statement fails on it:
// an empty target entry, or no hero (no message).
bool ResolveObject(cGameValues* game, int object, cChara* chara, cChara*& owner) {
  owner = nullptr;
  switch (object) {
    case OBJ_MY: owner = chara; return true;
    case OBJ_SYS: return true;
    case OBJ_PL: owner = game ? game->Hero() : nullptr; break;
    default: owner = game ? game->Target(chara, object == OBJ_TG ? 0 : object - OBJ_TG1) : nullptr; break;
  }
  return owner != nullptr;
}

// Makes one word into a token (the word is not an operator). false when the
// statement fails on it.
bool MakeOperand(const std::string& word, int object, cChara* chara, cCodeToken& token) {
  cGameValues* game = g_lpGameValues;
  cChara* owner = nullptr;
  if (!ResolveObject(game, object, chara, owner)) return false;

  const int status = FindName(kStatusNames, word);
  const int system = FindName(kSystemNames, word);
  const bool variable = word[0] == 'C' || word[0] == 'S';
  if (!variable && status < 0 && system < 0) {
    token = cCodeToken(AtoiSaturated(word.c_str()));
    return true;
  }
  if (!game) return false;

  if (variable) {
    token.m_nKind = CODETOKEN_VARIABLE;
    token.m_lpStorage =
        &game->Variable(word[0] == 'C' ? GAMEVAR_COMMON : GAMEVAR_STAGE, AtoiSaturated(word.c_str() + 1));
    token.m_nValue = *token.m_lpStorage;
    return true;
  }

  if (status >= 0) {
    // A status needs a chara: "sys." (or no running chara) names none.
    if (!owner) {
      ErrBoxF("オブジェクトの設定エラー!"_sj);
      return false;
    }
    token.m_nKind = CODETOKEN_STATUS;
    token.m_lpOwner = owner;
    token.m_nStatus = status < kCharaVarNames ? STATUS_VAR : status - kCharaVarNames + STATUS_HP;
    token.m_nVarIndex = status < kCharaVarNames ? status + 1 : 0;
    token.m_nValue = game->GetStatus(owner, token.m_nStatus, token.m_nVarIndex);
    token.m_nMin = g_StatusOpRanges[token.m_nStatus].min;
    token.m_nMax = g_StatusOpRanges[token.m_nStatus].max;
    switch (token.m_nStatus) {
      case STATUS_HP: token.m_nMax = game->GetStatus(owner, STATUS_MAX_HP, 0); break;
      case STATUS_SP: token.m_nMax = game->GetStatus(owner, STATUS_MAX_SP, 0); break;
      case STATUS_MAX_HP:
      case STATUS_MAX_SP: token.m_nMin = 1; break;
      default: break;
    }
    return true;
  }

  token.m_nKind = CODETOKEN_SYSTEM;
  token.m_nSystem = system;
  token.m_nValue = game->GetSystemValue(system);
  token.m_nMin = g_SystemOpRanges[system].min;
  token.m_nMax = g_SystemOpRanges[system].max;
  if (system == SYSVAL_LIVES && token.m_nValue == kInfiniteLives) {
    // Unlimited lives read as 100 (0 in projects before version 819) and
    // stay unlimited whatever is assigned.
    token.m_nValue = g_SystemData.m_bCompat819 ? 0 : 100;
    token.m_nMin = token.m_nMax = kInfiniteLives;
  }
  return true;
}

// Stores the value of an assignment (already held to the token's range)
// and does what the change brings about. chara is the one running the
// statement.
void Store(const cCodeToken& target, int32_t value, cChara* chara) {
  cGameValues* game = g_lpGameValues;
  if (target.m_nKind == CODETOKEN_VARIABLE) {
    *target.m_lpStorage = value;
    return;
  }
  if (target.m_nKind == CODETOKEN_SYSTEM) {
    game->SetSystemValue(target.m_nSystem, value);
    return;
  }
  cChara* owner = target.m_lpOwner;
  game->SetStatus(owner, target.m_nStatus, target.m_nVarIndex, value);
  switch (target.m_nStatus) {
    case STATUS_HP:
      if (owner != chara && value < 1) game->RequestDeathCheck();
      break;
    case STATUS_MAX_HP:
    case STATUS_MAX_SP: {
      // The current value is brought into [1, new maximum].
      const int current = target.m_nStatus == STATUS_MAX_HP ? STATUS_HP : STATUS_SP;
      int32_t v = game->GetStatus(owner, current, 0);
      game->SetStatus(owner, current, 0, Clamp(v, 1, value));
      break;
    }
    case STATUS_SIGHT:
      if (game->IsPlayerOperated(owner)) game->SightChanged(owner);
      break;
    default: break;
  }
}

// One operation of the reduction into result; false when the statement
// fails on it.
bool Apply(int op, const cCodeToken& left, const cCodeToken& right, const std::string& text, cChara* chara,
           int32_t& result) {
  const int32_t a = left.m_nValue;
  const int32_t b = right.m_nValue;
  switch (op) {
    case OP_ADD: result = WrapAdd32(a, b); return true;
    case OP_SUB: result = WrapSub32(a, b); return true;
    case OP_MUL: result = WrapMul32(a, b); return true;
    case OP_DIV:
    case OP_REM:
      if (b == 0) {
        ErrBoxF("0除算が行われました！(%s)"_sj, text.c_str());
        return false;
      }
      result = op == OP_DIV ? WrapDiv32(a, b) : WrapRem32(a, b);
      return true;
    case OP_ASSIGN: {
      if (!left.HasStorage()) {
        ErrBoxF("代入先が不正です！"_sj);
        return false;
      }
      result = b;
      Clamp(result, left.m_nMin, left.m_nMax);
      Store(left, result, chara);
      return true;
    }
    default: return false;
  }
}

// Index of the first operator token of the level, or -1.
int FindOperator(cVector<cCodeToken>& tokens, int level) {
  for (int i = 0; i < static_cast<int>(tokens.size()); ++i)
    if (tokens[i].m_nKind == CODETOKEN_OPERATOR && kOperatorLevels[tokens[i].m_nOperator] == level) return i;
  return -1;
}

// Index of the ")" that closes the "(" at open, or npos.
size_t FindClosing(const std::string& w, size_t open) {
  int depth = 0;
  for (size_t q = open + 1; q < w.size(); ++q) {
    if (w[q] == '(') ++depth;
    if (w[q] == ')' && depth-- == 0) return q;
  }
  return std::string::npos;
}

int Expand(const std::string& text, cChara* chara, int nesting);

// The arguments of the call whose "(" stands at open, each worked out, into
// args; the index of the closing ")" into close. false when the text ends
// before the call does.
bool ReadArguments(const std::string& w, size_t open, cChara* chara, int nesting, std::vector<int32_t>& args,
                   size_t& close) {
  std::string arg;
  int depth = 0;
  for (size_t q = open + 1; q < w.size(); ++q) {
    const char c = w[q];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if ((c == ',' || c == ')') && depth == 0) {
      if (!arg.empty()) args.push_back(Expand(arg, chara, nesting + 1));
      arg.clear();
      if (c == ')') {
        close = q;
        return true;
      }
      continue;
    }
    arg += c;
  }
  return false;
}

int Expand(const std::string& text, cChara* chara, int nesting) {
  if (nesting > kMaxNesting) {
    ErrBoxF("括弧の入れ子が深すぎます！"_sj);
    return Fail();
  }
  std::string w = CutAtNul(text);
  size_t s = 0;  // start of the current word
  size_t p = 0;
  while (p < w.size()) {
    if (w[p] == ' ') {
      s = ++p;
      continue;
    }
    if (w[p] != '(') {
      ++p;
      continue;
    }
    const size_t close = FindClosing(w, p);
    if (close == std::string::npos) {
      ErrBoxF("\")\"が見つかりません！"_sj);
      return Fail();
    }
    int32_t value = 0;
    size_t end = close;
    if (p == s) {
      // A group: its value takes its place.
      value = Expand(w.substr(p + 1, close - p - 1), chara, nesting + 1);
    } else {
      const std::string name = w.substr(s, p - s);
      if (FindName(kFunctionNames, name) < 0) {
        // Not a call: the text stays as it is.
        ++p;
        continue;
      }
      std::vector<int32_t> args;
      if (!ReadArguments(w, p, chara, nesting, args, end)) {
        ErrBoxF("関数 %s で\")\"が見つかりません！"_sj, name.c_str());
        return Fail();
      }
      if (args.size() != 2) {
        ErrBoxF("関数 %s の引数が不正です！"_sj, name.c_str());
        return Fail();
      }
      value = RandRange(args[0], args[1]);
    }
    w = w.substr(0, s) + std::to_string(value) + w.substr(end + 1);
    p = s;
  }
  return EvaluateTokens(w, chara);
}

}  // namespace

int Clamp(int32_t& value, int32_t min, int32_t max) {
  value = static_cast<int32_t>(ClampWide(value, min, max));
  return value;
}

int EvaluateTokens(const std::string& text, cChara* chara) {
  const std::string statement = CutAtNul(text);
  cVector<cCodeToken> tokens;
  int32_t value = 0;  // the last word's value, then the last operation's
  std::string word;
  int object = OBJ_MY;
  bool tokenSincePrefix = false;
  for (size_t i = 0; i <= statement.size(); ++i) {
    const char c = i < statement.size() ? statement[i] : '\0';
    if (c == '.') {
      const int named = FindName(kObjectNames, word);
      if (named >= 0) {
        object = named;
      } else if (!tokenSincePrefix) {
        ErrBoxF("オブジェクト \"%s.\" が認識できません！"_sj, word.c_str());
        return Fail();
      }
      tokenSincePrefix = false;
      word.clear();
      continue;
    }
    if (c != ' ' && c != '\0') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    cCodeToken token;
    const int op = FindName(kOperatorNames, word);
    if (op >= 0) {
      token.m_nKind = CODETOKEN_OPERATOR;
      token.m_nOperator = op;
    } else if (!MakeOperand(word, object, chara, token)) {
      return Fail();
    }
    tokens.push_back(token);
    value = token.m_nValue;
    tokenSincePrefix = true;
    object = OBJ_MY;
    word.clear();
  }

  // Projects before version 752 keep the right operand of every operation
  // in the list, after the result (so "2 * 3 + 1" adds 3 and 1).
  const bool keepRight = g_SystemData.m_bCompat752 != 0;
  for (int level = 0; level <= kLowestLevel; ++level) {
    for (int i = FindOperator(tokens, level); i >= 0; i = FindOperator(tokens, level)) {
      // An operator at an end of the list meets the index test, which stands
      // the first token in for the missing neighbour.
      const cCodeToken left = tokens[i - 1];
      const cCodeToken right = tokens[i + 1];
      if (!Apply(tokens[i].m_nOperator, left, right, statement, chara, value)) return Fail();
      const int first = i > 0 ? i - 1 : 0;
      const int last = keepRight ? i : std::min(i + 1, static_cast<int>(tokens.size()) - 1);
      tokens.erase(tokens.begin() + first, tokens.begin() + last + 1);
      tokens.insert(tokens.begin() + first, cCodeToken(value));
    }
  }
  return value;
}

int ExpandParentheses(const std::string& text, cChara* chara) { return Expand(text, chara, 0); }

int RunCode(const std::string& text, cChara* chara) {
  g_bCodeError = 0;
  cGameValues* game = g_lpGameValues;
  const bool gauges = game && chara;
  const int32_t hp = gauges ? game->GetStatus(chara, STATUS_HP, 0) : 0;
  const int32_t sp = gauges ? game->GetStatus(chara, STATUS_SP, 0) : 0;
  ExpandParentheses(text, chara);
  if (g_bCodeError) return 0;
  if (gauges) {
    const int32_t newHp = game->GetStatus(chara, STATUS_HP, 0);
    const int32_t newSp = game->GetStatus(chara, STATUS_SP, 0);
    if (newHp != hp) game->StartHPGauge(chara, SaturateTo32(int64_t{newHp} - hp));
    if (newSp != sp) game->StartSPGauge(chara, SaturateTo32(int64_t{newSp} - sp));
  }
  return 1;
}
