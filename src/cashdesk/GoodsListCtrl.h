// CGoodsListCtrl: the editable goods grid of the purchase-items and item-detail dialogs. A click
// on an editable cell opens a combo of the categories (column 0) or an edit (other columns) over
// the cell; Enter, leaving the editor or scrolling writes it back. Quantity times unit price
// gives the amount; every change of an amount posts WM_GOODS_TOTAL_CHANGED to the parent.
#pragma once
#include "Afx.h"

enum {
  IDC_GOODS_EDIT = 5000,
  IDC_GOODS_COMBO = 5001,
  GOODS_COL_CATEGORY = 0,
  GOODS_COL_NAME = 1,
  GOODS_COL_QUANTITY = 2,
  GOODS_COL_PRICE = 3,
  GOODS_COL_AMOUNT = 4,
  GOODS_COLUMNS = 5
};

class CGoodsListCtrl : public CListCtrl {
 public:
  CGoodsListCtrl();
  ~CGoodsListCtrl() override;

  // Creates the combo and the edit; once, after the control exists.
  void InitEditors();
  // Marks a column editable (1) or not (0); after the columns are inserted.
  void SetColumnEditable(int column, int editable);
  // Deletes both editors and the flag array, then destroys the control.
  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The five columns with their headings, widths and alignments.
  void InsertGoodsColumns();
  // The sum of the non-empty amount cells.
  double SumAmounts() const;

  CComboBox* m_pCombo;
  CEdit* m_pEdit;
  int* m_pbEditable;
  int m_nRow;
  int m_nCol;
  double m_dTotal;

 protected:
  void OnClickCell(NMHDR* nm, LRESULT* result);
  void OnDblClickCell(NMHDR* nm, LRESULT* result);
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
  void OnComboSelEndOk();
  void OnComboKillFocus();
  void OnEditKillFocus();

 private:
  void CommitCombo(BOOL repaint);
  void CommitEdit();
  void CommitEditors();
  bool IsEditable(int column) const;
  // TRUE when a character typed into the edit must be refused.
  BOOL RefuseChar(UINT ch);
  BOOL IsShownWithFocus(CWnd* editor) const;
  void FreeEditors();

  int m_nEditableCount;
  CFont m_fontEditors;

  DECLARE_MESSAGE_MAP()
};
