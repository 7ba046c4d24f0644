// The file chooser of the open and save dialogs: a dialog of ours that
// lists a folder.
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/dialog.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kFilterTextId = 1089;
constexpr int kNameLabelId = 1090;

// For the dialog's own fixed texts; one that CP932 cannot hold gives an empty string, since the
// failed conversion leaves out as it was.
std::string Sjis(const char* utf8) {
  std::string out;
  Utf8ToCp932(utf8, out);
  return out;
}

// Good only as a sort key: the second byte of a double-byte character can lie in A-Z and is
// changed with the rest, so the result must not be shown or used as a name.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct Entry {
  std::string name;  // Shift-JIS
  bool folder = false;
};

struct Chooser {
  // Points at the argument of ChooseFiles, not at a copy, so it is valid only while that call
  // runs.
  const FileChooser* desc = nullptr;
  fs::path folder;  // absolute, native
  // In the order of the list box's rows: a selected row number indexes this vector directly, so
  // the two may only change together, as in Fill.
  std::vector<Entry> entries;
  std::vector<std::string> patterns;
  WindowHandle dialog;
  std::string chosenFolder;
  std::vector<std::string> chosen;

  // Patterns are tested against the name as it is on disk, without regard to letter case: "*.txt"
  // takes "A.TXT". No patterns at all means every file is listed.
  bool Matches(const std::string& utf8Name) const {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns)
      if (fnmatch(p.c_str(), utf8Name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
  }

  void Fill() {
    entries.clear();
    // The root has nothing above it, so it gets no ".." row.
    if (folder.has_parent_path() && folder != folder.root_path()) entries.push_back({"..", true});
    std::vector<Entry> folders, files;
    std::error_code ec;
    // The error_code forms keep a folder that cannot be read from throwing; the list then holds
    // what was gathered so far, perhaps only "..".
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string utf8 = it->path().filename().string();
      std::string sjis;
      if (!NativeNameToGame(utf8, sjis)) continue;  // a name the program could not use
      // Kept apart from ec, which ends the loop: an entry whose kind cannot be told, such as a
      // dangling link, must not cut the listing short.
      std::error_code kind;
      if (it->is_directory(kind))
        folders.push_back({sjis, true});
      else if (Matches(utf8))
        files.push_back({sjis, false});
    }
    auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
    // Sorted apart and joined afterwards, so that folders stand before files and ".." stays on
    // top.
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    std::vector<std::string> shown;
    // Folders as this system writes them, with '/' (a '\\' would be drawn
    // as a yen sign by the Japanese font).
    for (const Entry& e : entries) shown.push_back(e.folder ? e.name + "/" : e.name);
    SetListItems(GetDlgItem(dialog, kChooserListId), shown);
    SetItemText(GetDlgItem(dialog, kChooserFolderId), ShownGamePath(NativeToGamePath(folder.string())));
  }

  // Goes to a folder and lists it. The canonical form removes ".." and links, so folder does not
  // grow with each step up; if the target is missing or no folder, the present folder and list
  // stay.
  void Enter(const fs::path& to) {
    std::error_code ec;
    fs::path next = fs::weakly_canonical(to, ec);
    if (ec || !fs::is_directory(next, ec)) return;
    folder = next;
    Fill();
  }

  // A typed name (Shift-JIS, relative to the folder or absolute) as a
  // native path.
  bool Resolve(const std::string& sjis, fs::path& out) const {
    std::string utf8;
    if (!Cp932ToUtf8(sjis, utf8)) return false;
    // In Shift-JIS 0x5C can also be the second byte of a character (0x83 0x5C), which a
    // replacement before the conversion would break.
    for (char& c : utf8)
      if (c == '\\') c = '/';  // after conversion every backslash is a separator
    fs::path p(utf8);
    out = p.is_absolute() ? p : folder / p;
    return true;
  }

  // With multiple choice, "a.txt" "b.txt" in quotes gives two names; empty pairs and an unclosed
  // last quote are dropped. Otherwise the whole text, trimmed of outer spaces, is one name, so my
  // file.txt needs no quotes.
  std::vector<std::string> SplitNames(const std::string& text) const {
    std::vector<std::string> names;
    if (desc->multiSelect && text.find('"') != std::string::npos) {
      size_t i = 0;
      while ((i = text.find('"', i)) != std::string::npos) {
        size_t j = text.find('"', i + 1);
        if (j == std::string::npos) break;
        if (j > i + 1) names.push_back(text.substr(i + 1, j - i - 1));
        i = j + 1;
      }
      return names;
    }
    size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a != std::string::npos) names.push_back(text.substr(a, b - a + 1));
    return names;
  }

  // Acts on the name field: opens a folder, or checks every name and ends the dialog with 1. Each
  // early return leaves the dialog open for another try.
  void Accept() {
    std::string text;
    GetItemText(GetDlgItem(dialog, kChooserNameId), text);
    std::vector<std::string> names = SplitNames(text);
    if (names.empty()) {
      int sel = GetListSel(GetDlgItem(dialog, kChooserListId));
      if (sel >= 0 && sel < static_cast<int>(entries.size())) Activate(sel);
      return;
    }
    std::error_code ec;
    // A single name that is a folder is navigation, not a choice, even when saving.
    if (names.size() == 1) {
      fs::path p;
      if (Resolve(names[0], p) && fs::is_directory(p, ec)) {
        SetItemText(GetDlgItem(dialog, kChooserNameId), "");
        Enter(p);
        return;
      }
    }
    std::vector<fs::path> paths;
    for (std::string& name : names) {
      fs::path p;
      if (!Resolve(name, p)) return;
      // With the default extension "txt", saving "notes" gives "notes.txt"; opening it does so
      // only if "notes.txt" exists, so a file without an extension can still be opened. This
      // precedes the checks below, which must see the final path.
      if (!desc->defaultExtension.empty() && !p.has_extension()) {
        fs::path withExt = p;
        withExt += "." + Cp932ToUtf8Lossy(desc->defaultExtension);
        if (desc->save || fs::exists(withExt, ec)) p = withExt;
      }
      if (!desc->save && !fs::is_regular_file(p, ec)) {
        ShowMessageBox(NativeToGamePath(p.filename().string()) + Sjis("\nThe file was not found."), desc->title,
                       MB_OK | MB_ICONWARNING);
        return;
      }
      if (desc->save && desc->overwritePrompt && fs::exists(p, ec)) {
        if (ShowMessageBox(
                NativeToGamePath(p.filename().string()) + Sjis(" already exists.\nDo you want to replace it?"),
                desc->title, MB_YESNO | MB_ICONWARNING) != IDYES)
          return;
      }
      paths.push_back(p);
    }
    // Every name of a multiple choice lies in one folder.
    chosenFolder = NativeToGamePath(paths[0].parent_path().string());
    chosen.clear();
    for (const fs::path& p : paths) {
      if (p.parent_path() != paths[0].parent_path()) return;
      chosen.push_back(NativeToGamePath(p.filename().string()));
    }
    EndDialog(dialog, 1);
  }

  void Activate(int index) {
    // A copy, because Enter refills entries and would leave a reference dangling.
    const Entry e = entries[index];
    if (e.folder) {
      Enter(e.name == ".." ? folder.parent_path() : folder / fs::path(Cp932ToUtf8Lossy(e.name)));
      return;
    }
    SetItemText(GetDlgItem(dialog, kChooserNameId), e.name);
    Accept();
  }

  intptr_t Proc(WindowHandle hwnd, uint32_t msg, uintptr_t wp, intptr_t) {
    if (msg == WM_INITDIALOG) {
      // Must be set before Fill, which finds its controls through it.
      dialog = hwnd;
      Fill();
      WindowHandle name = GetDlgItem(hwnd, kChooserNameId);
      SetItemText(name, desc->fileName);
      SetEditSel(name, 0, -1);
      SetFocusItem(name);
      return 1;
    }
    if (msg != WM_COMMAND) return 0;
    const int id = LowWord(wp), code = HighWord(wp);
    if (id == kChooserListId) {
      int sel = GetListSel(GetDlgItem(hwnd, kChooserListId));
      if (sel < 0 || sel >= static_cast<int>(entries.size())) return 1;
      // Activate may refill entries, but code is then not LBN_SELCHANGE, so the next test does not
      // reach entries[sel] with the old row number.
      if (code == LBN_DBLCLK) Activate(sel);
      if (code == LBN_SELCHANGE && !entries[sel].folder)
        SetItemText(GetDlgItem(hwnd, kChooserNameId), entries[sel].name);
      return 1;
    }
    if (id == IDOK && code == BN_CLICKED) {
      // Enter on a folder of the list opens it.
      WindowHandle list = GetDlgItem(hwnd, kChooserListId);
      int sel = GetListSel(list);
      if (GetFocusItem(hwnd) == list && sel >= 0 && sel < static_cast<int>(entries.size()) && entries[sel].folder)
        Activate(sel);
      else
        Accept();
      return 1;
    }
    if (id == IDCANCEL) {
      EndDialog(hwnd, 0);
      return 1;
    }
    return 0;
  }
};

// "txt; *.dat" becomes "*.txt" and "*.dat": pieces are trimmed, and one without a dot is taken as
// an extension, except "*". Blank pieces are dropped, so an empty text gives no patterns.
std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= patterns.size()) {
    size_t j = patterns.find(';', i);
    if (j == std::string::npos) j = patterns.size();
    std::string p = patterns.substr(i, j - i);
    size_t a = p.find_first_not_of(' '), b = p.find_last_not_of(' ');
    if (a != std::string::npos) {
      p = p.substr(a, b - a + 1);
      if (p.find('.') == std::string::npos && p != "*") p = "*." + p;
      out.push_back(Cp932ToUtf8Lossy(p));
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

bool ChooseFiles(const FileChooser& desc, WindowHandle owner, std::string& folder, std::vector<std::string>& names) {
  // Shared with the dialog's handler below, which holds its own reference.
  auto c = std::make_shared<Chooser>();
  c->desc = &desc;
  c->patterns = SplitPatterns(desc.patterns);
  std::error_code ec;
  std::string native;
  // The current folder serves when the wanted one is empty or not a folder.
  fs::path start = fs::current_path(ec);
  if (!desc.folder.empty() && ToNativePath(desc.folder, native) && fs::is_directory(native, ec))
    start = fs::absolute(native, ec);
  c->folder = fs::weakly_canonical(start, ec);
  if (ec) c->folder = start;

  DialogTemplate t;
  t.caption = desc.title;
  t.width = 260;
  t.height = 184;
  t.items = {
      {kChooserFolderId, ItemKind::Static, "", 7, 7, 246, 10},
      {kChooserNameId, ItemKind::Edit, "", 50, 144, 203, 14},
      {kChooserListId, ItemKind::ListBox, "", 7, 20, 246, 118},
      {kNameLabelId, ItemKind::Static, Sjis("File name:"), 7, 147, 42, 10},
      {kFilterTextId, ItemKind::Static, desc.filter, 7, 166, 140, 10},
      {IDOK, ItemKind::DefaultButton, Sjis(desc.save ? "Save" : "Open"), 150, 162, 50, 16},
      {IDCANCEL, ItemKind::Button, Sjis("Cancel"), 203, 162, 50, 16},
  };
  intptr_t r = RunModalDialog(
      t, owner, [c](WindowHandle h, uint32_t m, uintptr_t w, intptr_t l) { return c->Proc(h, m, w, l); }, 0);
  // Only Accept ends with 1; on any other end folder and names keep the caller's values.
  if (r != 1 || c->chosen.empty()) return false;
  folder = c->chosenFolder;
  names = c->chosen;
  return true;
}

}  // namespace platform
