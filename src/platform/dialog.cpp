#include "platform/dialog.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <atomic>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend.h"
#include "platform/close_signal.h"
#include "platform/dialog_answers.h"
#include "platform/display_lost.h"
#include "platform/encoding.h"
#include "platform/glyphs.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/window_sdl.h"

namespace platform {
namespace {

struct Item {
  WindowHandle hwnd;
  int id = 0;
  ItemKind kind = ItemKind::Static;
  std::string text;
  Rect rc;  // client pixels
  uint32_t style = WS_VISIBLE;
  int selStart = 0, selEnd = 0;
  int check = 0;
  std::vector<std::string> entries;
  int listSel = -1, listTop = 0;
  ScrollInfo scroll;
};

struct Dialog {
  WindowHandle hwnd;
  WindowHandle owner;
  WindowProc proc;
  std::string caption;
  std::vector<Item> items;
  WindowHandle focus;
  ScrollInfo bars[2];
  bool ended = false;
  bool closed = false;
  bool modeless = false;
  bool real = false;
  bool unshown = false;  // meant to be seen, and its window could not be opened
  WindowHandle previousActive;
  // Set under the lock by whoever touches an item (any thread), read by the
  // dialog's loop without it.
  std::atomic<bool> dirty{true};
  intptr_t result = 0;
  int pressed = 0;  // id of the button held down by the mouse
  // Text the desktop typed, each piece waiting for its WM_CHAR: it goes in
  // among the keys in the order the two came.
  std::deque<std::string> typed;
};

std::recursive_mutex g_m;
std::map<uint32_t, std::shared_ptr<Dialog>> g_dialogs;  // by dialog window
std::map<uint32_t, uint32_t> g_itemOwner;               // item window -> dialog window
std::map<std::pair<uint32_t, std::string>, void*> g_props;
std::map<uint32_t, std::string> g_composition;
std::map<uint32_t, std::array<ScrollInfo, 2>> g_windowBars;
KeyboardHook g_hook;
WindowHandle g_active;
int g_unshownDialogs = 0;
std::string g_lastUnshownDialog;

std::shared_ptr<Dialog> DialogOf(WindowHandle hwnd) {
  std::lock_guard lk(g_m);
  auto it = g_dialogs.find(hwnd.id);
  return it == g_dialogs.end() ? nullptr : it->second;
}

// Runs f on the item under the lock; false for an unknown item.
template <class F>
bool WithItem(WindowHandle item, F&& f) {
  std::lock_guard lk(g_m);
  auto owner = g_itemOwner.find(item.id);
  if (owner == g_itemOwner.end()) return false;
  auto d = g_dialogs.find(owner->second);
  if (d == g_dialogs.end()) return false;
  for (Item& it : d->second->items)
    if (it.hwnd == item) {
      f(*d->second, it);
      d->second->dirty = true;
      return true;
    }
  return false;
}

std::shared_ptr<Dialog> OwnerOf(WindowHandle item) {
  std::lock_guard lk(g_m);
  auto owner = g_itemOwner.find(item.id);
  if (owner == g_itemOwner.end()) return nullptr;
  auto d = g_dialogs.find(owner->second);
  return d == g_dialogs.end() ? nullptr : d->second;
}

int Length(const std::string& s) { return static_cast<int>(s.size()); }

// Byte positions of the character boundaries around pos.
int PrevChar(const std::string& s, int pos) {
  int i = 0, prev = 0;
  while (i < pos && i < Length(s)) {
    prev = i;
    bool dbcs = IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < Length(s);
    i += dbcs ? 2 : 1;
  }
  return prev;
}
int NextChar(const std::string& s, int pos) {
  if (pos >= Length(s)) return Length(s);
  bool dbcs = IsSjisLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < Length(s);
  return pos + (dbcs ? 2 : 1);
}

intptr_t Call(const std::shared_ptr<Dialog>& d, uint32_t msg, uintptr_t wp, intptr_t lp) {
  if (!d || !d->proc) return 0;
  WindowProc proc = d->proc;  // the procedure may end the dialog while it runs
  return proc(d->hwnd, msg, wp, lp);
}

void Command(const std::shared_ptr<Dialog>& d, int id, int code, WindowHandle item) {
  Call(d, WM_COMMAND, static_cast<uintptr_t>((id & 0xFFFF) | (code << 16)), static_cast<intptr_t>(item.id));
}

Item* FindItem(Dialog& d, WindowHandle h) {
  for (Item& it : d.items)
    if (it.hwnd == h) return &it;
  return nullptr;
}

bool Takes(const Item& it) {
  if ((it.style & WS_DISABLED) || !(it.style & WS_VISIBLE)) return false;
  switch (it.kind) {
    case ItemKind::Edit:
    case ItemKind::Button:
    case ItemKind::DefaultButton:
    case ItemKind::CheckBox:
    case ItemKind::Radio:
    case ItemKind::ListBox: return true;
    default: return false;
  }
}

void UpdateTextInput(const std::shared_ptr<Dialog>& d) {
  if (!d->real) return;
  bool edit = false;
  {
    std::lock_guard lk(g_m);
    Item* it = FindItem(*d, d->focus);
    edit = it && it->kind == ItemKind::Edit;
    if (edit) {
      SDL_Rect r{it->rc.left, it->rc.top, it->rc.Width(), it->rc.Height()};
      SDL_SetTextInputRect(&r);
    }
  }
  if (edit)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void MoveFocus(const std::shared_ptr<Dialog>& d, WindowHandle to) {
  WindowHandle from;
  int fromId = 0;
  bool fromEdit = false;
  {
    std::lock_guard lk(g_m);
    if (d->focus == to) return;
    if (Item* it = FindItem(*d, d->focus)) {
      from = it->hwnd;
      fromId = it->id;
      fromEdit = it->kind == ItemKind::Edit;
    }
    d->focus = to;
    d->dirty = true;
  }
  SetComposition(d->hwnd, "");
  UpdateTextInput(d);
  if (fromEdit) Command(d, fromId, EN_KILLFOCUS, from);
}

void FocusNext(const std::shared_ptr<Dialog>& d, int step) {
  WindowHandle next;
  {
    std::lock_guard lk(g_m);
    const int n = static_cast<int>(d->items.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
      if (d->items[i].hwnd == d->focus) at = i;
    for (int k = 1; k <= n; ++k) {
      int i = ((at + step * k) % n + n) % n;
      if (Takes(d->items[i])) {
        next = d->items[i].hwnd;
        break;
      }
    }
  }
  if (next) MoveFocus(d, next);
}

// Presses a button: a check box turns over, a radio button takes the
// check from the other radio buttons; then the dialog hears of it.
void Click(const std::shared_ptr<Dialog>& d, int id) {
  WindowHandle h;
  {
    std::lock_guard lk(g_m);
    for (Item& it : d->items) {
      if (it.id != id) continue;
      if (it.style & WS_DISABLED) return;
      h = it.hwnd;
      if (it.kind == ItemKind::CheckBox) it.check = !it.check;
      if (it.kind == ItemKind::Radio) {
        for (Item& other : d->items)
          if (other.kind == ItemKind::Radio) other.check = 0;
        it.check = 1;
      }
      break;
    }
    d->dirty = true;
  }
  Command(d, id, BN_CLICKED, h);
}

int DefaultButtonId(const Dialog& d) {
  for (const Item& it : d.items)
    if (it.kind == ItemKind::DefaultButton) return it.id;
  return IDOK;
}

// The edit's text changed by typing: EN_UPDATE lets the dialog look at it.
void EditChanged(const std::shared_ptr<Dialog>& d, const Item& it) { Command(d, it.id, EN_UPDATE, it.hwnd); }

void ReplaceSelection(Item& it, const std::string& with) {
  int a = std::clamp(std::min(it.selStart, it.selEnd), 0, Length(it.text));
  int b = std::clamp(std::max(it.selStart, it.selEnd), 0, Length(it.text));
  it.text.replace(a, b - a, with);
  it.selStart = it.selEnd = a + Length(with);
}

void TypeText(const std::shared_ptr<Dialog>& d, const char* utf8) {
  // Character by character: one that Shift-JIS cannot hold is refused.
  std::string sjis;
  const std::string_view all(utf8);
  for (size_t i = 0; i < all.size();) {
    unsigned char c = static_cast<unsigned char>(all[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n = std::min(n, all.size() - i);
    std::string one;
    if (Utf8ToCp932(all.substr(i, n), one)) sjis += one;
    i += n;
  }
  if (sjis.empty()) return;
  Item copy;
  bool edit = false;
  {
    std::lock_guard lk(g_m);
    Item* it = FindItem(*d, d->focus);
    if (!it || it->kind != ItemKind::Edit || (it->style & WS_DISABLED)) return;
    ReplaceSelection(*it, sjis);
    copy = *it;
    edit = true;
    d->dirty = true;
  }
  if (edit) EditChanged(d, copy);
}

// The button whose text marks the letter or digit vk with '&' and that
// takes a press; 0 when there is none.
int MarkedButton(const Dialog& d, int vk) {
  std::lock_guard lk(g_m);
  for (const Item& it : d.items) {
    if (it.kind != ItemKind::Button && it.kind != ItemKind::DefaultButton) continue;
    const size_t amp = it.text.find('&');
    if (amp != std::string::npos && amp + 1 < it.text.size() &&
        std::toupper(static_cast<unsigned char>(it.text[amp + 1])) == vk && Takes(it))
      return it.id;
  }
  return 0;
}

// Backspace: the selection, or the character before the caret (a line
// break goes as a whole). True when the text changed.
bool EraseBefore(Item& it, int a, int b) {
  if (a != b) {
    ReplaceSelection(it, "");
    return true;
  }
  if (a <= 0) return false;
  int p = PrevChar(it.text, a);
  if (p > 0 && it.text[p] == '\n' && it.text[p - 1] == '\r') --p;
  it.text.erase(p, a - p);
  it.selStart = it.selEnd = p;
  return true;
}

// Delete: the selection, or the character after the caret (a line break
// goes as a whole). True when the text changed.
bool EraseAfter(Item& it, int a, int b) {
  if (a != b) {
    ReplaceSelection(it, "");
    return true;
  }
  if (b >= Length(it.text)) return false;
  int n = NextChar(it.text, b);
  if (it.text[b] == '\r' && n < Length(it.text) && it.text[n] == '\n') ++n;
  it.text.erase(b, n - b);
  return true;
}

// The editing and caret keys of an edit (nothing while a composition runs).
void EditKey(const std::shared_ptr<Dialog>& d, WindowHandle item, int vk) {
  if (!GetComposition(d->hwnd).empty()) return;
  Item copy;
  bool changed = false;
  {
    std::lock_guard lk(g_m);
    Item* it = FindItem(*d, item);
    int a = std::clamp(std::min(it->selStart, it->selEnd), 0, Length(it->text));
    int b = std::clamp(std::max(it->selStart, it->selEnd), 0, Length(it->text));
    switch (vk) {
      case VK_BACK: changed = EraseBefore(*it, a, b); break;
      case VK_DELETE: changed = EraseAfter(*it, a, b); break;
      case VK_LEFT: it->selStart = it->selEnd = a != b ? a : PrevChar(it->text, a); break;
      case VK_RIGHT: it->selStart = it->selEnd = a != b ? b : NextChar(it->text, b); break;
      case VK_HOME: it->selStart = it->selEnd = 0; break;
      case VK_END: it->selStart = it->selEnd = Length(it->text); break;
      default: break;
    }
    copy = *it;
    d->dirty = true;
  }
  if (changed) EditChanged(d, copy);
}

// The keys that move a list box's selection by one, by a page or to an end.
void ListKey(const std::shared_ptr<Dialog>& d, WindowHandle item, int id, int vk) {
  bool changed = false;
  {
    std::lock_guard lk(g_m);
    Item* it = FindItem(*d, item);
    const int n = static_cast<int>(it->entries.size());
    const int page = std::max(1, it->rc.Height() / 16 - 1);
    int sel = it->listSel;
    switch (vk) {
      case VK_UP: sel = std::max(0, sel - 1); break;
      case VK_DOWN: sel = std::min(n - 1, sel + 1); break;
      case VK_PRIOR: sel = std::max(0, sel - page); break;
      case VK_NEXT: sel = std::min(n - 1, sel + page); break;
      case VK_HOME: sel = 0; break;
      case VK_END: sel = n - 1; break;
      default: break;
    }
    if (n > 0 && sel != it->listSel) {
      it->listSel = sel;
      changed = true;
    }
  }
  if (changed) Command(d, id, LBN_SELCHANGE, item);
}

// Keys of an item (the item has the focus).
void ItemKey(const std::shared_ptr<Dialog>& d, WindowHandle item, int vk) {
  if (vk == VK_TAB) {
    FocusNext(d, IsKeyDown(VK_SHIFT) ? -1 : 1);
    return;
  }
  if (vk == VK_ESCAPE) {
    if (!GetComposition(d->hwnd).empty()) return;
    Command(d, IDCANCEL, BN_CLICKED, {});
    return;
  }
  ItemKind kind;
  int id;
  {
    std::lock_guard lk(g_m);
    Item* it = FindItem(*d, item);
    if (!it) return;
    kind = it->kind;
    id = it->id;
  }
  const bool button = kind == ItemKind::Button || kind == ItemKind::DefaultButton;
  const bool pressable = kind == ItemKind::Button || kind == ItemKind::CheckBox || kind == ItemKind::Radio;
  if (vk == VK_RETURN) {
    // Return presses the item when it is a button, else the default one.
    if (GetComposition(d->hwnd).empty()) Click(d, pressable ? id : DefaultButtonId(*d));
    return;
  }
  if (vk == VK_SPACE && (button || pressable)) {
    Click(d, id);
    return;
  }
  // Between buttons the arrow keys move the focus, as Tab does.
  if (button && (vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN)) {
    FocusNext(d, vk == VK_LEFT || vk == VK_UP ? -1 : 1);
    return;
  }
  // A letter or digit marked with '&' in a button's text presses it
  // (outside an edit, where the key is text).
  if (kind != ItemKind::Edit && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
    if (const int marked = MarkedButton(*d, vk)) {
      Click(d, marked);
      return;
    }
  }
  if (kind == ItemKind::Edit)
    EditKey(d, item, vk);
  else if (kind == ItemKind::ListBox)
    ListKey(d, item, id, vk);
}

// ---- drawing (real backend) ----

struct Canvas {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  void Fill(int x, int y, int fw, int fh, uint32_t c) {
    for (int j = std::max(0, y); j < std::min(h, y + fh); ++j)
      for (int i = std::max(0, x); i < std::min(w, x + fw); ++i) px[j * w + i] = c;
  }
  void Frame(int x, int y, int fw, int fh, uint32_t c) {
    Fill(x, y, fw, 1, c);
    Fill(x, y + fh - 1, fw, 1, c);
    Fill(x, y, 1, fh, c);
    Fill(x + fw - 1, y, 1, fh, c);
  }
};

GlyphFace* Face() {
  static std::unique_ptr<GlyphFace> face;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string name;
    Utf8ToCp932("ＭＳ Ｐゴシック", name);
    face = GlyphFace::Open(name, 12, 0, GlyphMode::Grey);
  }
  return face.get();
}

int TextWidth(const std::string& sjis) {
  GlyphFace* f = Face();
  return f ? f->TextWidth(sjis) : static_cast<int>(sjis.size()) * 6;
}

// What a stacking window manager's caption takes beside the caption's text:
// the icon, the minimise, maximise and close buttons (which a manager may
// draw whatever the window asks), and a larger face than the dialogs' own.
constexpr int kCaptionRoom = 120;

// Draws one line of text (stops at a line break); the pen x of every byte
// position goes to carets when asked.
void DrawText(Canvas& c, int x, int y, const std::string& sjis, uint32_t color, std::vector<int>* carets = nullptr) {
  GlyphFace* f = Face();
  int pen = x;
  size_t i = 0;
  while (i < sjis.size()) {
    if (carets) carets->resize(i + 1, pen);
    int n = 1;
    unsigned code = NextSjisChar(sjis.data() + i, sjis.size() - i, &n);
    if (code == '\r' || code == '\n') break;
    if (f) {
      const GlyphImage& g = f->Glyph(code);
      for (int gy = 0; gy < g.height; ++gy)
        for (int gx = 0; gx < g.width; ++gx) {
          int px = pen + g.left + gx, py = y + g.top + gy;
          if (px < 0 || py < 0 || px >= c.w || py >= c.h) continue;
          unsigned a = g.coverage[gy * g.width + gx];
          if (!a) continue;
          uint32_t& dst = c.px[py * c.w + px];
          auto mix = [&](int shift) {
            unsigned s = (color >> shift) & 0xFF, t = (dst >> shift) & 0xFF;
            return ((s * a + t * (255 - a)) / 255) << shift;
          };
          dst = 0xFF000000u | mix(16) | mix(8) | mix(0);
        }
      pen += g.advance;
    } else {
      pen += 6;
    }
    i += n;
  }
  if (carets) carets->resize(sjis.size() + 1, pen);
}

// The pitch of the lines of a static text.
constexpr int kLineHeight = 13;

constexpr uint32_t kFace = 0xFFF0F0F0, kShadow = 0xFFA0A0A0, kDark = 0xFF404040, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kGrey = 0xFF808080, kSelect = 0xFF3070C0;

// How an item is drawn: its rectangle, whether it holds the focus, the ink
// of its text and the top of a one-line text centred in it.
struct ItemLook {
  const Rect& r;
  bool focused;
  uint32_t ink;
  int ty;
};

// A static text: lines break at "\r\n" and where the next character would
// leave the item.
void DrawStatic(Canvas& c, const Item& it, const ItemLook& look) {
  const Rect& r = look.r;
  int y = r.top;
  std::string line;
  int width = 0;
  auto flush = [&] {
    DrawText(c, r.left, y, line, look.ink);
    line.clear();
    width = 0;
    y += kLineHeight;
  };
  for (size_t i = 0; i < it.text.size() && y < r.bottom;) {
    int n = 1;
    unsigned code = NextSjisChar(it.text.data() + i, it.text.size() - i, &n);
    std::string one = it.text.substr(i, n);
    i += n;
    if (code == '\r') continue;
    if (code == '\n') {
      flush();
      continue;
    }
    int w = TextWidth(one);
    if (width + w > r.Width() && !line.empty()) flush();
    line += one;
    width += w;
  }
  if (!line.empty() && y < r.bottom) DrawText(c, r.left, y, line, look.ink);
}

// A push button, sunk while pressed, its label centred without the '&'
// that marks its key.
void DrawButton(Canvas& c, const Dialog& d, const Item& it, const ItemLook& look) {
  const Rect& r = look.r;
  const bool down = d.pressed == it.id;
  c.Fill(r.left, r.top, r.Width(), r.Height(), down ? kShadow : kFace);
  c.Frame(r.left, r.top, r.Width(), r.Height(), it.kind == ItemKind::DefaultButton ? kBlack : kDark);
  if (look.focused) c.Frame(r.left + 3, r.top + 3, r.Width() - 6, r.Height() - 6, kGrey);
  std::string label = it.text;
  if (const size_t amp = label.find('&'); amp != std::string::npos) label.erase(amp, 1);
  DrawText(c, r.left + (r.Width() - TextWidth(label)) / 2, look.ty, label, look.ink);
}

// A check box or radio button: the box, its mark, the text.
void DrawCheck(Canvas& c, const Item& it, const ItemLook& look) {
  const Rect& r = look.r;
  const int ty = look.ty;
  c.Fill(r.left, ty, 11, 11, kWhite);
  c.Frame(r.left, ty, 11, 11, kDark);
  if (it.check) c.Fill(r.left + 3, ty + 3, 5, 5, kBlack);
  DrawText(c, r.left + 15, ty, it.text, look.ink);
  if (look.focused) c.Frame(r.left + 13, ty - 1, TextWidth(it.text) + 4, 14, kGrey);
}

// An edit: the line that holds the caret with the composition in place
// (underlined), the selection inverted and the caret, when it has the
// focus.
void DrawEdit(Canvas& c, const Item& it, const ItemLook& look, const std::string& composition) {
  const Rect& r = look.r;
  const int ty = look.ty;
  c.Fill(r.left, r.top, r.Width(), r.Height(), kWhite);
  c.Frame(r.left, r.top, r.Width(), r.Height(), look.focused ? kSelect : kDark);
  std::vector<int> carets;
  const std::string& shown = it.text;
  int caret = std::clamp(it.selEnd, 0, Length(shown));
  int lineStart = static_cast<int>(shown.rfind('\n', caret > 0 ? caret - 1 : 0));
  lineStart = (lineStart < 0 || lineStart >= caret) ? 0 : lineStart + 1;
  std::string line = shown.substr(lineStart);
  int a = std::clamp(std::min(it.selStart, it.selEnd) - lineStart, 0, Length(line));
  int b = std::clamp(std::max(it.selStart, it.selEnd) - lineStart, 0, Length(line));
  std::string comp;
  if (look.focused && !composition.empty()) Utf8ToCp932(composition, comp);
  line.insert(b, comp);
  DrawText(c, r.left + 3, ty, line, look.ink, &carets);
  if (a != b && look.focused) {
    int x0 = carets[a], x1 = carets[b];
    for (int y = ty; y < ty + 12; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && y >= 0 && x < c.w && y < c.h) c.px[y * c.w + x] ^= 0x00FFFFFF;
  }
  if (!comp.empty()) c.Fill(carets[b], ty + 13, carets[b + Length(comp)] - carets[b], 1, kBlack);
  if (look.focused) c.Fill(carets[b + Length(comp)], ty - 1, 1, 14, kBlack);
}

// A list box: the rows from its top entry, the selected one highlighted.
void DrawList(Canvas& c, const Item& it, const ItemLook& look) {
  const Rect& r = look.r;
  c.Fill(r.left, r.top, r.Width(), r.Height(), kWhite);
  c.Frame(r.left, r.top, r.Width(), r.Height(), look.focused ? kSelect : kDark);
  const int rows = std::max(1, (r.Height() - 4) / 16);
  for (int k = 0; k < rows; ++k) {
    int i = it.listTop + k;
    if (i >= static_cast<int>(it.entries.size())) break;
    int y = r.top + 2 + k * 16;
    bool sel = i == it.listSel;
    if (sel) c.Fill(r.left + 2, y, r.Width() - 4, 16, kSelect);
    DrawText(c, r.left + 4, y + 2, it.entries[i], sel ? kWhite : look.ink);
  }
}

// A scroll bar: the track and the thumb at the position, sized by the page.
void DrawScrollBar(Canvas& c, const Item& it, const Rect& r) {
  c.Fill(r.left, r.top, r.Width(), r.Height(), kShadow);
  const ScrollInfo& s = it.scroll;
  int span = std::max(1, s.max - s.min + 1);
  bool across = r.Width() >= r.Height();
  int length = across ? r.Width() : r.Height();
  int thumb = std::max(8, length * std::max(1, s.page) / span);
  int at = (length - thumb) * (s.pos - s.min) / std::max(1, span - std::max(1, s.page));
  if (across)
    c.Fill(r.left + at, r.top + 1, thumb, r.Height() - 2, kFace);
  else
    c.Fill(r.left + 1, r.top + at, r.Width() - 2, thumb, kFace);
}

void DrawItem(Canvas& c, const Dialog& d, const Item& it, const std::string& composition) {
  if (!(it.style & WS_VISIBLE)) return;
  const Rect& r = it.rc;
  const ItemLook look{r, d.focus == it.hwnd, (it.style & WS_DISABLED) ? kGrey : kBlack,
                      r.top + std::max(0, (r.Height() - 12) / 2)};
  switch (it.kind) {
    case ItemKind::Static: DrawStatic(c, it, look); break;
    case ItemKind::Icon:
    case ItemKind::Canvas: break;
    case ItemKind::GroupBox:
      c.Frame(r.left, r.top + 6, r.Width(), r.Height() - 6, kShadow);
      c.Fill(r.left + 6, r.top, TextWidth(it.text) + 4, 12, kFace);
      DrawText(c, r.left + 8, r.top, it.text, look.ink);
      break;
    case ItemKind::Button:
    case ItemKind::DefaultButton: DrawButton(c, d, it, look); break;
    case ItemKind::CheckBox:
    case ItemKind::Radio: DrawCheck(c, it, look); break;
    case ItemKind::Edit: DrawEdit(c, it, look, composition); break;
    case ItemKind::ListBox: DrawList(c, it, look); break;
    case ItemKind::ScrollBar: DrawScrollBar(c, it, r); break;
  }
}

void Render(const std::shared_ptr<Dialog>& d) {
  SDL_Window* w = GetSdlWindow(d->hwnd);
  if (!w || DisplayLost()) return;
  SDL_Surface* screen = SDL_GetWindowSurface(w);
  if (!screen) return;
  Canvas c;
  c.w = screen->w;
  c.h = screen->h;
  c.px.assign(static_cast<size_t>(c.w) * c.h, kFace);
  const std::string composition = GetComposition(d->hwnd);
  {
    std::lock_guard lk(g_m);
    for (const Item& it : d->items) DrawItem(c, *d, it, composition);
    d->dirty = false;
  }
  // PLAYER_DIALOG_SHOTS names a folder that receives every drawn dialog as
  // a PNG file (dialog-<n>.png), to look at them.
  if (const char* shots = std::getenv("PLAYER_DIALOG_SHOTS"); shots && *shots) {
    static int n = 0;
    SavePng(std::string(shots) + "/dialog-" + std::to_string(n++) + ".png", c.px.data(), c.w, c.h);
  }
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(c.px.data(), c.w, c.h, 32, c.w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (src) {
    SDL_BlitSurface(src, nullptr, screen, nullptr);
    SDL_FreeSurface(src);
  }
  SDL_UpdateWindowSurface(w);
}

// ---- the procedures of the dialog window and of its items ----

int ListRowAt(const Item& it, int y) { return it.listTop + (y - it.rc.top - 2) / 16; }

void Mouse(const std::shared_ptr<Dialog>& d, uint32_t msg, int x, int y) {
  WindowHandle hit;
  ItemKind kind = ItemKind::Static;
  int id = 0;
  {
    std::lock_guard lk(g_m);
    for (Item& it : d->items) {
      const Rect& r = it.rc;
      if (!(it.style & WS_VISIBLE) || (it.style & WS_DISABLED)) continue;
      if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) continue;
      if (!Takes(it)) continue;
      hit = it.hwnd;
      kind = it.kind;
      id = it.id;
      if (kind == ItemKind::ListBox && msg != WM_LBUTTONUP) {
        int row = ListRowAt(it, y);
        if (row >= static_cast<int>(it.entries.size())) row = -1;
        it.listSel = row;
      }
      if (kind == ItemKind::Edit && msg == WM_LBUTTONDOWN) {
        std::vector<int> carets;
        Canvas none;
        DrawText(none, it.rc.left + 3, 0, it.text, 0, &carets);
        int pos = Length(it.text);
        for (int i = 0; i < Length(it.text); i = NextChar(it.text, i))
          if (carets[i] + (carets[NextChar(it.text, i)] - carets[i]) / 2 > x) {
            pos = i;
            break;
          }
        it.selStart = it.selEnd = pos;
      }
      break;
    }
    d->dirty = true;
  }
  const bool button = kind == ItemKind::Button || kind == ItemKind::DefaultButton || kind == ItemKind::CheckBox ||
                      kind == ItemKind::Radio;
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    if (hit) MoveFocus(d, hit);
    if (button) d->pressed = id;
    if (kind == ItemKind::ListBox) Command(d, id, msg == WM_LBUTTONDBLCLK ? LBN_DBLCLK : LBN_SELCHANGE, hit);
  } else if (msg == WM_LBUTTONUP) {
    int pressed = d->pressed;
    d->pressed = 0;
    if (button && pressed == id) Click(d, id);
  }
}

intptr_t DialogWindowProcBody(const std::shared_ptr<Dialog>& d, uint32_t msg, uintptr_t wp, intptr_t lp);

// A modeless dialog has no loop of its own: it is drawn after each of its
// messages.
void RenderModeless(const std::shared_ptr<Dialog>& d) {
  if (d->modeless && d->real && d->dirty && !d->closed) Render(d);
}

intptr_t DialogWindowProc(WindowHandle hwnd, uint32_t msg, uintptr_t wp, intptr_t lp) {
  std::shared_ptr<Dialog> d = DialogOf(hwnd);
  if (!d) return 0;
  intptr_t r = DialogWindowProcBody(d, msg, wp, lp);
  RenderModeless(d);
  return r;
}

intptr_t DialogWindowProcBody(const std::shared_ptr<Dialog>& d, uint32_t msg, uintptr_t wp, intptr_t lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      Mouse(d, msg, SignedLow(static_cast<uintptr_t>(lp)), SignedHigh(static_cast<uintptr_t>(lp)));
      break;
    case WM_CHAR: {
      std::string text;
      {
        std::lock_guard lk(g_m);
        if (d->typed.empty()) return 0;
        text = std::move(d->typed.front());
        d->typed.pop_front();
      }
      TypeText(d, text.c_str());
      return 0;
    }
    case WM_PAINT:
    case WM_SIZE:
    case WM_SHOWWINDOW: d->dirty = true; break;
    case WM_CLOSE:
      if (!Call(d, msg, wp, lp)) Command(d, IDCANCEL, BN_CLICKED, {});
      return 0;
    default: break;
  }
  return Call(d, msg, wp, lp);
}

// A key of the desktop goes to the item that has the focus when the key is
// handled: keys typed together were all sent to the item focused when they
// came in, before the first of them moved the focus (Right then Return
// would press the button Right left).
intptr_t ItemProc(WindowHandle item, uint32_t msg, uintptr_t wp, intptr_t) {
  if (msg != WM_KEYDOWN) return 0;
  std::shared_ptr<Dialog> d = OwnerOf(item);
  if (d) {
    std::lock_guard lk(g_m);
    if (d->focus) item = d->focus;
  }
  if (d) ItemKey(d, item, static_cast<int>(wp));
  if (d) RenderModeless(d);
  return 0;
}

void TextSink(WindowHandle window, const char* utf8, bool composing) {
  std::shared_ptr<Dialog> d = DialogOf(window);
  if (!d) return;
  if (composing) {
    SetComposition(window, utf8);
    d->dirty = true;
  } else {
    // Keys wait in the message queue: the text takes its turn behind them.
    SetComposition(window, "");
    {
      std::lock_guard lk(g_m);
      d->typed.emplace_back(utf8);
    }
    PostMessageTo(d->hwnd, WM_CHAR);
  }
  RenderModeless(d);
}

bool IsInputMessage(uint32_t m) {
  return (m >= WM_KEYDOWN && m <= 0x0109) || (m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL);
}

bool BelongsTo(const Dialog& d, WindowHandle h) {
  if (h == d.hwnd) return true;
  std::lock_guard lk(g_m);
  auto it = g_itemOwner.find(h.id);
  return it != g_itemOwner.end() && it->second == d.hwnd.id;
}

WindowHandle NewItem(Dialog& d, int id, ItemKind kind, const std::string& text, const Rect& rc) {
  Item it;
  it.hwnd = CreateWindowObject(ItemProc);
  it.id = id;
  it.kind = kind;
  it.text = text;
  it.rc = rc;
  std::lock_guard lk(g_m);
  g_itemOwner[it.hwnd.id] = d.hwnd.id;
  d.items.push_back(it);
  d.dirty = true;
  return it.hwnd;
}

void ForgetWindow(uint32_t id) {
  std::lock_guard lk(g_m);
  for (auto it = g_props.begin(); it != g_props.end();) it = it->first.first == id ? g_props.erase(it) : std::next(it);
  g_composition.erase(id);
  g_windowBars.erase(id);
}

// An item's text as it is drawn: a marked letter's '&' is not shown, and
// the lines of a text run on in one.
std::string AsDrawn(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      out += text.substr(i++, 2);
    } else if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
    } else if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// The visible items in their order as a person reads them; the caller
// holds g_m.
std::string ReadItems(const Dialog& d) {
  std::string line;
  auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    if (!line.empty()) line += ' ';
    line += part;
  };
  for (const Item& it : d.items) {
    if (!(it.style & WS_VISIBLE)) continue;
    const std::string text = AsDrawn(it.text);
    switch (it.kind) {
      case ItemKind::Static:
      case ItemKind::GroupBox: add(text); break;
      case ItemKind::Edit: add("\"" + text + "\""); break;
      case ItemKind::Button:
      case ItemKind::DefaultButton: add("[" + text + "]"); break;
      case ItemKind::CheckBox: add(std::string(it.check ? "[x] " : "[ ] ") + text); break;
      case ItemKind::Radio: add(std::string(it.check ? "(x) " : "( ) ") + text); break;
      case ItemKind::ListBox: {
        std::string entries;
        for (size_t i = 0; i < it.entries.size(); ++i)
          entries += (i ? " | " : "") + std::string(static_cast<int>(i) == it.listSel ? "*" : "") + it.entries[i];
        add("{" + entries + "}");
        break;
      }
      default: break;
    }
  }
  return line;
}

// How the dialog was ended as a person reads it: the label of the button
// pressed, else its result's number; and "cancelled" when it ended so by
// another button than its Cancel (a chooser's Open with nothing to open).
std::string ReadEnding(const Dialog& d, int pressed) {
  std::string ending = std::to_string(d.result);
  for (const Item& it : d.items)
    if (it.id == pressed && (it.kind == ItemKind::Button || it.kind == ItemKind::DefaultButton))
      ending = "[" + AsDrawn(it.text) + "]";
  if (d.result == IDCANCEL && pressed != IDCANCEL) ending += ", ended cancelled";
  return ending;
}

void RunHeadless(const std::shared_ptr<Dialog>& d) {
  ShownDialog shown;
  shown.caption = d->caption;
  std::vector<std::pair<int, WindowHandle>> items;
  {
    std::lock_guard lk(g_m);
    for (const Item& it : d->items) {
      std::string text = it.text;
      // A list shows its entries, one a line.
      for (size_t i = 0; i < it.entries.size(); ++i) text += (i ? "\n" : "") + it.entries[i];
      shown.texts.emplace_back(it.id, text);
      items.emplace_back(it.id, it.hwnd);
    }
  }
  DialogAnswer answer;
  TakeDialogAnswer(answer);
  for (const auto& entry : answer.texts) {
    if (d->ended) break;
    const int id = entry.first;
    const std::string& text = entry.second;
    WindowHandle h = GetDlgItem(d->hwnd, id);
    if (!h) continue;
    bool edit = false;
    WithItem(h, [&](Dialog&, Item& it) {
      it.text = text;
      it.selStart = it.selEnd = Length(text);
      edit = it.kind == ItemKind::Edit;
    });
    if (edit) Command(d, id, EN_UPDATE, h);
  }
  int pressed = 0;
  {
    std::lock_guard lk(g_m);
    shown.reads = ReadItems(*d);
  }
  if (!d->ended) Click(d, pressed = answer.button ? answer.button : DefaultButtonId(*d));
  if (!d->ended) {
    d->ended = true;
    d->result = IDCANCEL;
  }
  shown.result = d->result;
  {
    std::lock_guard lk(g_m);
    shown.reads += " -> " + ReadEnding(*d, pressed);
  }
  RecordShownDialog(shown);
}

}  // namespace

WindowHandle KeyTarget(WindowHandle window) {
  std::shared_ptr<Dialog> d = DialogOf(window);
  if (!d) return window;
  std::lock_guard lk(g_m);
  return d->focus ? d->focus : window;
}

int DialogUnitsToPixelsX(int units) { return units * 3 / 2; }

void MeasureDialogText(const std::string& sjis, int& width, int& height) {
  width = 0;
  int lines = 0;
  size_t start = 0;
  while (start <= sjis.size()) {
    size_t end = sjis.find('\n', start);
    if (end == std::string::npos) end = sjis.size();
    std::string line = sjis.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    width = std::max(width, TextWidth(line));
    ++lines;
    start = end + 1;
  }
  height = lines * kLineHeight;
}
int DialogUnitsToPixelsY(int units) { return units * 3 / 2; }

namespace {

// Makes the dialog's window and items and sends WM_INITDIALOG.
std::shared_ptr<Dialog> OpenDialog(const DialogTemplate& shape, WindowHandle owner, WindowProc proc, intptr_t initParam,
                                   const std::function<void(WindowHandle)>& opened, bool modeless) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    detail::SetTextSink(TextSink);
  }
  // A dialog that names no owner belongs to the main window.
  if (!owner && !IsHeadless() && shape.visible) owner = GetMainWindow();
  auto d = std::make_shared<Dialog>();
  d->owner = owner;
  d->proc = std::move(proc);
  d->caption = shape.caption;
  d->modeless = modeless;
  int w = DialogUnitsToPixelsX(shape.width);
  const int h = DialogUnitsToPixelsY(shape.height);
  d->real = !IsHeadless() && shape.visible;
  // A window manager's caption holds the program's icon and buttons beside
  // the caption's text, and cuts a text that has no room: the window is
  // made wide enough, its items staying in the middle.
  int itemsRight = 0;
  if (d->real) {
    const int wide = std::max(w, TextWidth(shape.caption) + kCaptionRoom);
    itemsRight = (wide - w) / 2;
    w = wide;
  }
  if (d->real) {
    WindowLayout desc;
    desc.dialog = true;
    desc.caption = shape.caption;
    desc.clientWidth = std::max(1, w);
    desc.clientHeight = std::max(1, h);
    desc.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    desc.visible = true;
    desc.owner = owner;
    // The window procedure finds the dialog by its handle, which exists
    // only once the window does: messages before that are not the dialog's.
    d->hwnd = OpenWindow(desc, DialogWindowProc);
    d->unshown = !d->hwnd;
    if (!d->hwnd) d->real = false;
  }
  if (!d->hwnd) d->hwnd = CreateWindowObject(DialogWindowProc);
  {
    std::lock_guard lk(g_m);
    g_dialogs[d->hwnd.id] = d;
  }
  for (const DialogItem& item : shape.items) {
    Rect rc{itemsRight + DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
            itemsRight + DialogUnitsToPixelsX(item.x + item.width), DialogUnitsToPixelsY(item.y + item.height)};
    NewItem(*d, item.id, item.kind, item.text, rc);
  }
  SDL_Window* ownerWindow = d->real ? GetSdlWindow(owner) : nullptr;
  if (ownerWindow && (SDL_GetWindowFlags(ownerWindow) & SDL_WINDOW_SHOWN)) {
    // Over the middle of the owner, and above it when it fills the screen.
    Rect o, mine;
    if (GetWindowRect(owner, o) && GetWindowRect(d->hwnd, mine))
      MoveWindowTo(d->hwnd, o.left + (o.Width() - mine.Width()) / 2, o.top + (o.Height() - mine.Height()) / 2);
    SDL_Window* mineWindow = GetSdlWindow(d->hwnd);
    if (mineWindow && (SDL_GetWindowFlags(ownerWindow) & SDL_WINDOW_FULLSCREEN)) {
      SDL_SetWindowAlwaysOnTop(mineWindow, SDL_TRUE);
      SDL_RaiseWindow(mineWindow);
    }
  }
  d->previousActive = GetActiveWindow();
  SetActiveWindow(d->hwnd);
  if (opened) opened(d->hwnd);
  // The first item that takes the focus has it, unless the dialog sets it.
  {
    std::lock_guard lk(g_m);
    for (const Item& it : d->items)
      if (Takes(it)) {
        d->focus = it.hwnd;
        break;
      }
  }
  Call(d, WM_INITDIALOG, 0, initParam);
  UpdateTextInput(d);
  return d;
}

// WM_DESTROY to the dialog, then its window and items go.
void CloseDialog(const std::shared_ptr<Dialog>& d) {
  {
    std::lock_guard lk(g_m);
    if (d->closed) return;
    d->closed = true;
  }
  if (d->real)
    CloseWindow(d->hwnd);
  else
    DestroyWindowObject(d->hwnd);
  std::vector<WindowHandle> items;
  {
    std::lock_guard lk(g_m);
    for (const Item& it : d->items) {
      items.push_back(it.hwnd);
      g_itemOwner.erase(it.hwnd.id);
    }
    g_dialogs.erase(d->hwnd.id);
  }
  for (WindowHandle item : items) {
    DestroyWindowObject(item);
    ForgetWindow(item.id);
  }
  ForgetWindow(d->hwnd.id);
  if (GetActiveWindow() == d->hwnd) SetActiveWindow(d->previousActive);
  if (d->real) TakeFocusBack(d->previousActive ? d->previousActive : d->owner);
  // Text input goes back to the dialog below, if its edit has the focus;
  // in play the keys are the game's.
  if (std::shared_ptr<Dialog> below = DialogOf(d->previousActive); below && below->real)
    UpdateTextInput(below);
  else if (d->real)
    SDL_StopTextInput();
}

}  // namespace

intptr_t RunModalDialog(const DialogTemplate& shape, WindowHandle owner, WindowProc proc, intptr_t initParam,
                        const std::function<void(WindowHandle)>& opened) {
  std::shared_ptr<Dialog> d = OpenDialog(shape, owner, std::move(proc), initParam, opened, false);
  if (d->unshown) {
    // Nobody can see it, so nobody answers it: no scripted or default
    // answer stands in for the person.
    {
      std::lock_guard lk(g_m);
      ++g_unshownDialogs;
      g_lastUnshownDialog = d->caption;
    }
    d->ended = true;
    d->result = IDCANCEL;
  }
  if (!d->ended) {
    if (!d->real) {
      RunHeadless(d);
    } else {
      while (!d->ended) {
        PumpWindowEvents();
        if (DisplayLost()) {
          // Its display went away: nobody sees it any more, so nobody
          // answers it.
          std::lock_guard lk(g_m);
          ++g_unshownDialogs;
          g_lastUnshownDialog = d->caption;
          d->ended = true;
          d->result = IDCANCEL;
          break;
        }
        if (CloseSignalled()) {
          // The program is asked to end: the dialog goes unanswered.
          NoteUnansweredBySignal();
          d->ended = true;
          d->result = IDCANCEL;
          break;
        }
        Message m;
        bool quit = false;
        while (!d->ended && PeekMessage(m, true)) {
          if (m.message == WM_QUIT) {
            quit = true;
            break;
          }
          // The other windows are out of reach while the dialog runs.
          if (IsInputMessage(m.message) && !BelongsTo(*d, m.hwnd)) continue;
          DispatchMessage(m);
        }
        if (quit) {
          // Leave the quit for the loop outside.
          PostQuitMessage(static_cast<int>(m.wParam));
          d->ended = true;
          d->result = IDCANCEL;
          break;
        }
        if (d->dirty) Render(d);
        if (!d->ended) WaitForMessage(5);
      }
    }
  }
  CloseDialog(d);
  SetActiveWindow(d->previousActive);
  return d->result;
}

WindowHandle OpenModelessDialog(const DialogTemplate& shape, WindowHandle owner, WindowProc proc, intptr_t initParam,
                                const std::function<void(WindowHandle)>& opened) {
  std::shared_ptr<Dialog> d = OpenDialog(shape, owner, std::move(proc), initParam, opened, true);
  ShownDialog shown;
  shown.caption = d->caption;
  {
    std::lock_guard lk(g_m);
    for (const Item& it : d->items) shown.texts.emplace_back(it.id, it.text);
    // Left open: no button has ended it.
    shown.reads = ReadItems(*d) + " (open)";
  }
  RecordShownDialog(shown);
  if (d->real) Render(d);
  return d->hwnd;
}

int UnshownDialogs() {
  std::lock_guard lk(g_m);
  return g_unshownDialogs;
}

std::string LastUnshownDialog() {
  std::lock_guard lk(g_m);
  return g_lastUnshownDialog;
}

bool DestroyDialog(WindowHandle dialog) {
  std::shared_ptr<Dialog> d = DialogOf(dialog);
  if (!d) return false;
  CloseDialog(d);
  return true;
}

bool EndDialog(WindowHandle dialog, intptr_t result) {
  std::shared_ptr<Dialog> d = DialogOf(dialog);
  if (!d) return false;
  d->ended = true;
  d->result = result;
  return true;
}

bool IsDialog(WindowHandle hwnd) { return DialogOf(hwnd) != nullptr; }

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  std::shared_ptr<Dialog> d = DialogOf(dialog);
  if (!d) return {};
  std::lock_guard lk(g_m);
  for (const Item& it : d->items)
    if (it.id == id) return it.hwnd;
  return {};
}

int GetDlgCtrlID(WindowHandle item) {
  int id = 0;
  WithItem(item, [&](Dialog&, Item& it) { id = it.id; });
  return id;
}

WindowHandle AddDialogItem(WindowHandle dialog, int id, ItemKind kind, int x, int y, int width, int height) {
  std::shared_ptr<Dialog> d = DialogOf(dialog);
  if (!d) return {};
  return NewItem(*d, id, kind, "", Rect{x, y, x + width, y + height});
}

bool MoveDialogItem(WindowHandle item, int x, int y, int width, int height) {
  return WithItem(item, [&](Dialog&, Item& it) { it.rc = Rect{x, y, x + width, y + height}; });
}

bool GetItemRect(WindowHandle item, Rect& rect) {
  Rect rc;
  WindowHandle dialog;
  if (!WithItem(item, [&](Dialog& d, Item& it) {
        rc = it.rc;
        dialog = d.hwnd;
      }))
    return false;
  int x = 0, y = 0;
  if (!ClientToScreen(dialog, x, y)) x = y = 0;
  rect = Rect{rc.left + x, rc.top + y, rc.right + x, rc.bottom + y};
  return true;
}

bool SetItemText(WindowHandle hwnd, const std::string& sjis) {
  if (std::shared_ptr<Dialog> d = DialogOf(hwnd)) {
    d->caption = sjis;
    if (d->real) SetWindowCaption(hwnd, sjis);
    return true;
  }
  return WithItem(hwnd, [&](Dialog&, Item& it) {
    it.text = sjis;
    it.selStart = std::min(it.selStart, Length(sjis));
    it.selEnd = std::min(it.selEnd, Length(sjis));
  });
}

bool GetItemText(WindowHandle hwnd, std::string& sjis) {
  if (std::shared_ptr<Dialog> d = DialogOf(hwnd)) {
    sjis = d->caption;
    return true;
  }
  return WithItem(hwnd, [&](Dialog&, Item& it) { sjis = it.text; });
}

uint32_t GetItemStyle(WindowHandle item) {
  uint32_t style = 0;
  WithItem(item, [&](Dialog&, Item& it) { style = it.style; });
  return style;
}

bool SetItemStyle(WindowHandle item, uint32_t style) {
  WindowHandle lost;
  std::shared_ptr<Dialog> d = OwnerOf(item);
  bool ok = WithItem(item, [&](Dialog& dlg, Item& it) {
    it.style = style;
    if (dlg.focus == it.hwnd && !Takes(it)) lost = it.hwnd;
  });
  if (lost && d) FocusNext(d, 1);
  return ok;
}

bool EnableItem(WindowHandle item, bool enable) {
  uint32_t s = GetItemStyle(item);
  return SetItemStyle(item, enable ? (s & ~WS_DISABLED) : (s | WS_DISABLED));
}

bool ShowItem(WindowHandle item, bool show) {
  uint32_t s = GetItemStyle(item);
  return SetItemStyle(item, show ? (s | WS_VISIBLE) : (s & ~WS_VISIBLE));
}

bool GetEditSel(WindowHandle item, int& start, int& end) {
  return WithItem(item, [&](Dialog&, Item& it) {
    start = std::min(it.selStart, Length(it.text));
    end = std::min(it.selEnd, Length(it.text));
  });
}

bool SetEditSel(WindowHandle item, int start, int end) {
  return WithItem(item, [&](Dialog&, Item& it) {
    it.selStart = std::clamp(start, 0, Length(it.text));
    it.selEnd = end < 0 ? Length(it.text) : std::clamp(end, 0, Length(it.text));
  });
}

int GetButtonCheck(WindowHandle item) {
  int check = 0;
  WithItem(item, [&](Dialog&, Item& it) { check = it.check; });
  return check;
}

bool SetButtonCheck(WindowHandle item, int check) {
  return WithItem(item, [&](Dialog&, Item& it) { it.check = check; });
}

bool SetListItems(WindowHandle item, const std::vector<std::string>& entries) {
  return WithItem(item, [&](Dialog&, Item& it) {
    it.entries = entries;
    it.listSel = entries.empty() ? -1 : 0;
    it.listTop = 0;
  });
}

int GetListSel(WindowHandle item) {
  int sel = -1;
  WithItem(item, [&](Dialog&, Item& it) { sel = it.listSel; });
  return sel;
}

bool SetListSel(WindowHandle item, int index) {
  return WithItem(item, [&](Dialog&, Item& it) {
    it.listSel = (index >= 0 && index < static_cast<int>(it.entries.size())) ? index : -1;
    const int rows = std::max(1, (it.rc.Height() - 4) / 16);
    if (it.listSel >= 0) {
      if (it.listSel < it.listTop) it.listTop = it.listSel;
      if (it.listSel >= it.listTop + rows) it.listTop = it.listSel - rows + 1;
    }
  });
}

bool SetFocusItem(WindowHandle item) {
  std::shared_ptr<Dialog> d = OwnerOf(item);
  if (!d) return false;
  MoveFocus(d, item);
  return true;
}

WindowHandle GetFocusItem(WindowHandle dialog) {
  std::shared_ptr<Dialog> d = DialogOf(dialog);
  if (!d) return {};
  std::lock_guard lk(g_m);
  return d->focus;
}

bool SetScrollInfo(WindowHandle hwnd, int bar, uint32_t mask, const ScrollInfo& info, bool /*redraw*/) {
  auto apply = [&](ScrollInfo& s) {
    if (mask & SIF_RANGE) {
      s.min = info.min;
      s.max = info.max;
    }
    if (mask & SIF_PAGE) s.page = std::max(0, info.page);
    if (mask & SIF_POS) s.pos = info.pos;
    // The position stays where a page still fits.
    const int top = std::max(s.min, s.max - std::max(0, s.page - 1));
    s.pos = std::clamp(s.pos, s.min, top);
  };
  if (bar == SB_CTL) return WithItem(hwnd, [&](Dialog&, Item& it) { apply(it.scroll); });
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  if (!IsWindowObject(hwnd)) return false;
  std::lock_guard lk(g_m);
  apply(g_windowBars[hwnd.id][bar]);
  return true;
}

bool GetScrollInfo(WindowHandle hwnd, int bar, ScrollInfo& info) {
  if (bar == SB_CTL) return WithItem(hwnd, [&](Dialog&, Item& it) { info = it.scroll; });
  if ((bar != SB_HORZ && bar != SB_VERT) || !IsWindowObject(hwnd)) return false;
  std::lock_guard lk(g_m);
  info = g_windowBars[hwnd.id][bar];
  return true;
}

bool SetProp(WindowHandle hwnd, const std::string& name, void* value) {
  if (!IsWindowObject(hwnd)) return false;
  std::lock_guard lk(g_m);
  g_props[{hwnd.id, name}] = value;
  return true;
}

void* GetProp(WindowHandle hwnd, const std::string& name) {
  std::lock_guard lk(g_m);
  auto it = g_props.find({hwnd.id, name});
  return it == g_props.end() ? nullptr : it->second;
}

void* RemoveProp(WindowHandle hwnd, const std::string& name) {
  std::lock_guard lk(g_m);
  auto it = g_props.find({hwnd.id, name});
  if (it == g_props.end()) return nullptr;
  void* v = it->second;
  g_props.erase(it);
  return v;
}

bool InstallKeyboardHook(KeyboardHook hook) {
  std::lock_guard lk(g_m);
  if (!hook) return false;
  g_hook = std::move(hook);
  return true;
}

void RemoveKeyboardHook() {
  std::lock_guard lk(g_m);
  g_hook = nullptr;
}

bool HasKeyboardHook() {
  std::lock_guard lk(g_m);
  return static_cast<bool>(g_hook);
}

intptr_t CallKeyboardHook(int code, uintptr_t vk, intptr_t lParam) {
  KeyboardHook hook;
  {
    std::lock_guard lk(g_m);
    hook = g_hook;
  }
  return hook ? hook(code, vk, lParam) : 0;
}

WindowHandle GetActiveWindow() {
  std::lock_guard lk(g_m);
  return g_active;
}

void SetActiveWindow(WindowHandle hwnd) {
  std::lock_guard lk(g_m);
  g_active = hwnd;
}

bool HasInputContext(WindowHandle hwnd) { return IsWindowObject(hwnd); }

bool IsTextInputOn() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive(); }

std::string GetComposition(WindowHandle hwnd) {
  std::lock_guard lk(g_m);
  auto it = g_composition.find(hwnd.id);
  return it == g_composition.end() ? std::string() : it->second;
}

void SetComposition(WindowHandle hwnd, const std::string& utf8) {
  std::lock_guard lk(g_m);
  if (utf8.empty())
    g_composition.erase(hwnd.id);
  else
    g_composition[hwnd.id] = utf8;
}

}  // namespace platform
