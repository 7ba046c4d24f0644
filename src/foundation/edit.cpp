// The edit control: a bound string with its limits and line wrapping.
#include <algorithm>

#include "foundation/dialog.h"
#include "foundation/text.h"
#include "platform/keyboard.h"

namespace {

int Size(const std::string& s) { return static_cast<int>(s.size()); }

// A lead byte with nothing after it counts as a single byte, so a step of 2 never runs past the
// end.
bool IsLead(const std::string& s, int i) { return i + 1 < Size(s) && IsDoubleByteChar(s.c_str() + i); }

// Length of text[from, to) as the edit counts it.
int Measure(const std::string& text, int from, int to, bool doubleByte) {
  if (!doubleByte) return to - from;
  return CountChars(text.substr(from, to - from).c_str());
}

// The character boundary before end, scanning from the line start.
int PrevBoundary(const std::string& text, int from, int end) {
  // Walked from the line start because a trail byte read backwards can look like a character of
  // its own. A one-byte and a two-byte character with end 3 give 1.
  int i = from, prev = from;
  while (i < end) {
    prev = i;
    i += IsLead(text, i) ? 2 : 1;
  }
  return prev;
}

// The longest start of text within maxBytes that ends on a character
// boundary.
int BoundaryWithin(const std::string& text, int maxBytes) {
  int i = 0;
  while (i < Size(text)) {
    int n = IsLead(text, i) ? 2 : 1;
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

// Keeps the selection on the same text. An insertion at the caret pushes it on; a caret inside an
// erased stretch lands at its start: -2 at 5 takes 6 to 5.
void Shift(EditText& t, int at, int by) {
  for (int* p : {&t.selStart, &t.selEnd}) {
    if (by > 0 && *p >= at) *p += by;
    if (by < 0 && *p > at) *p = std::max(at, *p + by);
  }
}

int Breaks(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Cuts a long line before the first character too many. With 4 per line "abcdef\r\ngh" becomes
// "abcd\r\nefgh": the old break goes and the tail is measured again as the next line. At most
// rules.lines lines are gone through; EditOnChange counts the result.
void WrapLines(EditText& t, const EditRules& rules) {
  const bool db = rules.doubleByte != 0;
  int pos = 0;
  for (int line = 0; line < rules.lines && pos <= Size(t.text); ++line) {
    int end = static_cast<int>(t.text.find('\r', pos));
    if (end < 0) end = Size(t.text);
    int cut = end;
    for (int guard = 0; guard < 999999 && cut > pos && Measure(t.text, pos, cut, db) > rules.perLine; ++guard)
      cut = PrevBoundary(t.text, pos, cut);
    if (cut < end) {
      // The tail starts the next line and joins the line after it.
      t.text.insert(cut, "\r\n");
      Shift(t, cut, 2);
      // The two inserted bytes moved the old break. On the last line this is the end of the text
      // and nothing is erased.
      const int oldBreak = end + 2;
      if (t.text.compare(oldBreak, 2, "\r\n") == 0) {
        t.text.erase(oldBreak, 2);
        Shift(t, oldBreak, -2);
      }
      pos = cut + 2;
      continue;
    }
    if (end >= Size(t.text)) break;
    pos = end + ((end + 1 < Size(t.text) && t.text[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace

void CutEditText(std::string& text, const EditRules& rules) {
  const int limit = rules.textLimit > 0 ? rules.textLimit : 4096;
  // In double-byte mode a limit of 10 gives 19 bytes, so ten two-byte characters are cut to nine.
  const int maxBytes = rules.doubleByte ? 2 * limit - 1 : limit;
  if (Size(text) > maxBytes) text.resize(BoundaryWithin(text, maxBytes));
}

EditText EditOnChange(const EditText& now, const std::string& previous, const EditRules& rules, bool initialising,
                      bool backspaceDown) {
  EditText t = now;
  CutEditText(t.text, rules);
  const EditText read = t;
  if (rules.perLine <= 0 && rules.lines <= 0) return t;
  const bool db = rules.doubleByte != 0;

  // Backspace that joined a full line to the one above: refused.
  if (backspaceDown && t.selStart == t.selEnd && Size(t.text) == Size(previous) - 2 &&
      Breaks(t.text) < Breaks(previous) && rules.perLine > 0) {
    // The caret stands where the break was. With 4 per line, "abcd\r\nef" turned into "abcdef"
    // with the caret at 4 measures 4 from the line start, so the old text returns. A missed rfind
    // gives -1, which makes the first line start at 0.
    const int caret = std::clamp(t.selStart, 0, Size(previous));
    int lineStart = caret > 0 ? static_cast<int>(previous.rfind('\n', caret - 1)) + 1 : 0;
    if (Measure(previous, lineStart, caret, db) >= rules.perLine) {
      t.text = previous;
      return t;
    }
  }

  if (rules.perLine > 0) WrapLines(t, rules);

  if (rules.lines > 0 && Breaks(t.text) + 1 > rules.lines) {
    if (initialising) {
      // At attach the previous text is the bound text itself, so it is shortened from the end
      // until it measures no more than one line.
      std::string cut = previous;
      while (!cut.empty() && Measure(cut, 0, Size(cut), db) > std::max(0, rules.perLine))
        cut.resize(PrevBoundary(cut, 0, Size(cut)));
      t.text = cut;
    } else {
      t.text = previous;
      // The selection as read, since WrapLines moved it for a text that is now dropped.
      t.selStart = read.selStart;
      t.selEnd = read.selEnd;
    }
  }

  // Never between the two bytes of a line break, never past the end.
  for (int* p : {&t.selStart, &t.selEnd}) {
    if (*p > 0 && *p < Size(t.text) && t.text[*p] == '\n' && t.text[*p - 1] == '\r') ++*p;
    *p = std::clamp(*p, 0, Size(t.text));
  }
  return t;
}

int GetDlgItemString(platform::WindowHandle dialog, int id, std::string& out, int bufferSize) {
  std::string text;
  platform::GetItemText(platform::GetDlgItem(dialog, id), text);
  if (bufferSize <= 0) {
    out.clear();
    return 0;
  }
  text.resize(BoundaryWithin(text, bufferSize - 1));
  out = text;
  return Size(out);
}

int SetDlgItemString(platform::WindowHandle dialog, int id, const std::string& text) {
  return platform::SetItemText(platform::GetDlgItem(dialog, id), text) ? 1 : 0;
}

EditRules cEdit::Rules() const {
  EditRules r;
  r.textLimit = m_nTextLimit;
  r.perLine = m_nPerLine;
  r.lines = m_nLines;
  r.doubleByte = m_bDoubleByte;
  return r;
}

// The pointer is kept, so the string must outlive the edit. Limits and m_strPrevious must be set
// before OnChange, which uses both. OnChange corrects only the item; the bound string changes at
// the next ReadText.
void cEdit::Attach(cDialog* dialog, const EditAttach& attach) {
  cControl::Attach(dialog, attach.nId);
  m_Attach = attach;
  m_pText = attach.pText;
  m_nTextLimit = attach.nTextLimit > 0 ? attach.nTextLimit : 4096;
  m_nPerLine = attach.nPerLine > 0 ? attach.nPerLine : 1024;
  m_nLines = attach.nLines > 0 ? attach.nLines : 32;
  m_bDoubleByte = attach.bDoubleByte;
  const std::string bound = m_pText ? *m_pText : std::string();
  platform::SetItemText(m_hWnd, bound);
  m_strPrevious = bound;
  m_bInitialising = 1;
  OnChange();
  m_bInitialising = 0;
}

void cEdit::WriteText() {
  if (m_pText) platform::SetItemText(m_hWnd, *m_pText);
}

void cEdit::ReadText() {
  if (!m_pText || (m_pOwner && m_pOwner->m_bWriting)) return;
  std::string text;
  platform::GetItemText(m_hWnd, text);
  CutEditText(text, Rules());
  *m_pText = text;
}

void cEdit::OnChange() {
  // Setting the text below can report a change and come back here through OnCommand; the flag ends
  // that second round.
  if (m_bInChange) return;
  m_bInChange = 1;
  EditText now;
  platform::GetItemText(m_hWnd, now.text);
  platform::GetEditSel(m_hWnd, now.selStart, now.selEnd);
  const EditText out =
      EditOnChange(now, m_strPrevious, Rules(), m_bInitialising != 0, platform::IsKeyDown(platform::VK_BACK));
  platform::SetItemText(m_hWnd, out.text);
  if (!m_bInitialising) platform::SetEditSel(m_hWnd, out.selStart, out.selEnd);
  m_nSelStart = out.selStart;
  m_nSelEnd = out.selEnd;
  m_strPrevious = out.text;
  m_bInChange = 0;
}
