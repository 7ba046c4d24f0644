/*
 * Describes the small settings records to the generic cRecord load and save, and moves the lists
 * that stand outside that generic block. SetupFields registers members in the order their values
 * take in a file, so moving a line changes the format. Where the generic block is not enough, a
 * Load override runs it first and then reads a list or fills in a value. The text list routines
 * call the single-text pair for each entry.
 */
#include "records/settings_elements.h"

#include "foundation/sjis_literal.h"

// ---- cStatusItem -----------------------------------------------------------

void cStatusItem::SetupFields(int version) {
  ClearDescs();
  AddField4(&m_bShow, 1);
  AddField4(&m_bIcon, 1);
  AddField4(&m_nDigits, 1);
  // Version 203 registers three numbers, 300 four and 587 six, with the label after them.
  // Loosening a gate would make older files read values they do not contain.
  if (version >= 204) AddField4(&m_bNumber, 1);
  if (version >= 587) {
    AddField4(&m_nThreshold, 1);
    AddField4(&m_bPercent, 1);
  }
  AddStrings(&m_Label, 1);
}

int cStatusItem::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  // Files before 204 have no m_bNumber to read, so it is supplied once the generic load has
  // succeeded.
  if (g_nFileVersion < 204) m_bNumber = 1;
  return 1;
}

// ---- cRankingSetting -------------------------------------------------------

void cRankingSetting::SetupFields(int) {
  ClearDescs();
  AddField4(&m_bOn, 1);
}

// A failed generic load stops the && before the list is touched.
int cRankingSetting::Load(std::FILE* file) { return cRecord::Load(file) && LoadValueList(m_Kinds, file); }

void cRankingSetting::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveValueList(m_Kinds, file);
}

// ---- cSystemIniKey ---------------------------------------------------------

void cSystemIniKey::SetupFields(int) {
  ClearDescs();
  // All four members are registered for either kind, so a file also holds the value or text that
  // the kind does not use.
  AddField4(&m_nKind, 1);
  AddField4(&m_nValue, 1);
  AddStrings(&m_Name, 1);
  AddStrings(&m_Text, 1);
}

void cSystemIniKey::SetInt(const std::string& name, int value) {
  m_Name = name;
  m_nKind = 0;
  m_nValue = value;
}

void cSystemIniKey::SetString(const std::string& name, const std::string& text) {
  m_Name = name;
  m_nKind = 1;
  m_Text = text;
}

// ---- Text lists ------------------------------------------------------------

int LoadText(std::FILE* file, std::string& text) { return ReadString(file, text); }

void SaveText(std::FILE* file, std::string& text) {
  // Drops everything from the first NUL on: the five characters "ab", NUL, "cd" become two. The
  // caller's string is changed too, hence the non-const reference.
  text.resize(std::char_traits<char>::length(text.c_str()));
  WriteString(file, text);
}

int LoadStringList(std::vector<std::string>& texts, std::FILE* file) {
  int32_t n = 0;
  // Each text needs at least its four-byte length, so a count of 1000 requires 4000 bytes left.
  // The check must precede the allocation below, which a corrupt count could make huge.
  if (!ReadCount(file, n, sizeof(int32_t))) return 0;
  // The list has its full size before the first text is read; when one fails, the entries after it
  // stay empty strings.
  texts.assign(static_cast<size_t>(n), std::string());
  for (std::string& text : texts)
    if (!LoadText(file, text)) return 0;
  return 1;
}

void WriteStringList(std::vector<std::string>& texts, std::FILE* file) {
  WriteValue(file, static_cast<int32_t>(texts.size()));
  for (std::string& text : texts) SaveText(file, text);
}

// ---- Label tables ----------------------------------------------------------

const std::string g_FontFaceNames[kFontFaceCount] = {
    "System",
    "Terminal",
    "FixedSys",
    "Roman",
    "Script",
    "Modern",
    "Small Fonts",
    "MS Serif",
    "WST_Czec",
    "WST_Engl",
    "WST_Fren",
    "WST_Germ",
    "WST_Ital",
    "WST_Span",
    "WST_Swed",
    "Courier",
    "MS Sans Serif",
    "Marlett",
    "Arial",
    "Arial CE",
    "Arial CYR",
    "Arial Greek",
    "Arial TUR",
    "Arial Baltic",
    "Courier New",
    "Courier New CE",
    "Courier New CYR",
    "Courier New Greek",
    "Courier New TUR",
    "Courier New Baltic",
    "Lucida Console",
    "Lucida Sans Unicode",
    "Times New Roman",
    "Times New Roman CE",
    "Times New Roman CYR",
    "Times New Roman Greek",
    "Times New Roman TUR",
    "Times New Roman Baltic",
    "Wingdings",
    "Symbol",
    "Verdana",
    "Arial Black",
    "Comic Sans MS",
    "Impact",
    "Georgia",
    "Franklin Gothic Medium",
    "Palatino Linotype",
    "Tahoma",
    "Trebuchet MS",
    "Webdings",
    "Estrangelo Edessa",
    "Gautami",
    "Latha",
    "Mangal",
    "MV Boli",
    "Raavi",
    "Shruti",
    "Tunga",
    "Sylfaen",
    "ＭＳ ゴシック"_sj,
    "ＭＳ Ｐゴシック"_sj,
    "MS UI Gothic",
    "ＭＳ 明朝"_sj,
    "ＭＳ Ｐ明朝"_sj,
    "Microsoft Sans Serif",
    "Gulim",
    "GulimChe",
    "Dotum",
    "DotumChe",
    "Batang",
    "BatangChe",
    "Gungsuh",
    "GungsuhChe",
    "SimSun",
    "NSimSun",
    "SimSun-PUA",
    "SimHei",
    "MingLiU",
    "PMingLiU",
    "Arial Narrow",
    "Book Antiqua",
    "Bookman Old Style",
    "Century",
    "Century Gothic",
    "Garamond",
    "MS Outlook",
    "HGｺﾞｼｯｸE"_sj,
    "HGPｺﾞｼｯｸE"_sj,
    "HGSｺﾞｼｯｸE"_sj,
    "HG丸ｺﾞｼｯｸM-PRO"_sj,
    "HG創英角ｺﾞｼｯｸUB"_sj,
    "HGP創英角ｺﾞｼｯｸUB"_sj,
    "HGS創英角ｺﾞｼｯｸUB"_sj,
    "HG創英角ﾎﾟｯﾌﾟ体"_sj,
    "HGP創英角ﾎﾟｯﾌﾟ体"_sj,
    "HGS創英角ﾎﾟｯﾌﾟ体"_sj,
    "HG正楷書体-PRO"_sj,
    "InMusicSym",
    "Kartika",
    "Vrinda",
    "メイリオ"_sj,
    "MT Extra",
    "HGｺﾞｼｯｸM"_sj,
    "HGPｺﾞｼｯｸM"_sj,
    "HGSｺﾞｼｯｸM"_sj,
    "HG行書体"_sj,
    "HGP行書体"_sj,
    "HGS行書体"_sj,
    "HG教科書体"_sj,
    "HGP教科書体"_sj,
    "HGS教科書体"_sj,
    "HG明朝B"_sj,
    "HGP明朝B"_sj,
    "HGS明朝B"_sj,
    "HG明朝E"_sj,
    "HGP明朝E"_sj,
    "HGS明朝E"_sj,
    "HG創英ﾌﾟﾚｾﾞﾝｽEB"_sj,
    "HGP創英ﾌﾟﾚｾﾞﾝｽEB"_sj,
    "HGS創英ﾌﾟﾚｾﾞﾝｽEB"_sj,
    "OCRB",
    "Sydnie",
    "",
};

// The array size counts the empty end entry: three elements are two choices, stored as 0 and 1.
const std::string g_DrawPriorityNames[3] = {"速度重視"_sj, "互換性重視"_sj, ""};
const std::string g_ImageModeNames[3] = {"256色(8bit) カラーパレットあり"_sj, "1677万色(24bit) カラーパレットなし"_sj,
                                         ""};
const std::string g_DDDepthNames[4] = {"32bit(1677万色)"_sj, "16bit(32768色)"_sj, "8bit(256色)"_sj, ""};
const std::string g_D3DDepthNames[3] = {"32bit(1677万色)"_sj, "16bit(32768色)"_sj, ""};
