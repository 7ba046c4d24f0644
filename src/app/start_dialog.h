#pragma once
#include <cstdint>
#include <vector>

#include "foundation/dialog.h"

class cBootData;

// Buttons of a dialog bound to an int: a check box holds its check state,
// a radio button stores its value when it is the checked one. Reading is
// skipped while the dialog writes the bound values into its items.
class cCheckBox : public cControl {
 public:
  cCheckBox(int id, int32_t* value) : m_nBindId(id), m_pValue(value) {}
  void WriteValue() override;
  void ReadValue() override;
  int m_nBindId;
  int32_t* m_pValue;
};
class cRadioButton : public cControl {
 public:
  cRadioButton(int id, int32_t* value, int32_t own) : m_nBindId(id), m_pValue(value), m_nValue(own) {}
  void WriteValue() override;
  void ReadValue() override;
  int m_nBindId;
  int32_t* m_pValue;
  int32_t m_nValue;
};
class cStaticText : public cControl {
 public:
  explicit cStaticText(int id) : m_nBindId(id) {}
  int m_nBindId;
};

// The start-up choice (dialog 103): the renderer and the do-not-ask tick of
// the boot data. Start reads them back, saves "user_data\Boot.dat" and ends
// with 1; Cancel or the close box ends with 0 and keeps the data.
class cStartDialog : public cDialog {
 public:
  explicit cStartDialog(cBootData& boot);
  ~cStartDialog() override;
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override;
  void OnCommand(uintptr_t wParam, intptr_t lParam) override;
  // Start and Cancel, the renderer choice in its group box, the note on
  // System.ini and the do-not-ask tick.
  platform::DialogTemplate Template() const override;
  // The check box with that id in the list, or null.
  static cCheckBox* FindControl(std::vector<cCheckBox*>& list, int id);

  cBootData& m_Boot;
  std::vector<cRadioButton*> m_Radios;
  std::vector<cCheckBox*> m_CheckBoxes;
  std::vector<cStaticText*> m_Statics;
};

// Runs the start-up dialog over the boot data; 1 Start, 0 Cancel.
int RunStartDialog(cBootData& boot);
