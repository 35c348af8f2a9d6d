// CRudIriDlg: the cashier's main window (template 105, window class "CRudIriDlg"). Its start-up
// and shut-down, its painted caption and tray icon, the function-button grid, the operator login
// and the dispatch of typed function codes; the trade handlers run the functions themselves.
// Other programs find the window by its class, post WM_CLOSE to it and start it again.
#pragma once
#include "Afx.h"
#include "SkinButton.h"
#include "SkinCaption.h"
#include "StatusEdit.h"

class CRudIriDlg : public CDialog {
 public:
  explicit CRudIriDlg(CWnd* parent = NULL);
  ~CRudIriDlg() override;

  enum { kSlots = 15, kRequestTimer = 1, kRequestTimerMs = 30 };
  typedef void (CRudIriDlg::*SlotHandler)();

  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- The operator and function boxes (DDX with 1000, 1001, 1022; 1033 and 1035 in request mode)
  CString m_strOperator;
  CString m_strPassword;  // wiped after each login
  CString m_strFunction;
  CString m_strCounterNo;
  CString m_strAmount;

  // ---- Per position (index = POSITION_ID - 1), filled once by InitFunctionButtons
  CString m_strSlotFunctionId[kSlots];  // empty: a free position
  CString m_strSlotTitle[kSlots];
  SlotHandler m_pfnSlotHandler[kSlots];
  int m_bSlotBeforeSignIn[kSlots];
  int m_bSlotVisible[kSlots];
  int m_bSlotEnabled[kSlots];
  int m_bSignedOn;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- Start-up (Startup.cpp)
  // A start-up refusal: logged at ERROR, a system-modal box without owner, and the program ends
  // (exit code 0) without further clean-up but the tray icon.
  [[noreturn]] void Refuse(const char* text, const char* title);
  // The program ends without a message (exit code 0).
  [[noreturn]] void EndQuietly();
  int LoadServiceLibraries();
  int FreeServiceLibraries();
  // Ends the program when the Hostkeep service is missing or not running.
  void CheckHostkeepService();
  void ReadStartupSettings();
  void BuildPaths();

  // ---- Closes (CloseDown.cpp)
  // A WM_CLOSE that reached the main window through the queue: the close is external, and the
  // front end's own dialog over the main window is closed too.
  void NoteExternalClose();
  // Ends a running syncwell.exe of the program folder: 0 none ended (none runs, another folder's,
  // or it cannot be opened), 1 ended, -1 it would not end.
  int EndSyncwell();

  // ---- Request mode (RequestMode.cpp)
  // The result of GetTradeInfo.
  int RunRequestStep();
  void OnTimer(UINT_PTR id);

  // ---- The function grid (FunctionButtons.cpp)
  int InitFunctionButtons();

  // ---- Keys, login and dispatch (Login.cpp)
  void OnSignIn();
  void OnSignOut();
  void OnChangePassword();
  void OnSelfCheckHotkey();
  void OnManagementHotkey();
  // Enter, whatever has the focus: moves on, logs in or dispatches; never presses a button.
  void OnEnter();
  void Login();
  void ForgetPassword();
  void DispatchFunctionCode();
  // Enables the thirteen trade buttons by their positions' ENABLE, or disables them all.
  void EnableTradeButtons(bool enable);

  // ---- The host-trade steps every trade and the sign-in share (HostTrade.cpp)
  // Zeroes the response, puts the code into gszTradeCode and tratype, calls Routegate, logs.
  int CallRoutegate(const char* code);
  // Routegate's result 0 and ResponseCode "00".
  static bool IsApproved(int result);
  // prefix + ResponseCode + "=" + ResponseMsg into the status line.
  void ShowTradeResult(const char* prefix);
  // After an approved trade, by giCloseMode: 1 posts WM_CLOSE, 2 hides the window first.
  void CloseAfterApproval();
  // The function box and m_strFunction empty, the focus on it.
  void ClearFunctionBox();
  void SetStatus(const char* text);

  // ---- The trade functions (TradeHandlers.cpp)
  void OnConsume();
  void OnBalance();
  void OnReprint();
  void OnSettle();
  void OnTrace();
  void OnSum();
  void OnSettlePrint();
  void OnUndo();
  void OnRefund();
  void OnRecharge();
  void OnExchange();
  void OnSelfChecking();
  void OnManagement();
  // One TradeListLine (with its newline) appended to tradelist.dat; 0, or -1 (logged).
  int AppendTradeList(const char* line);
  // The host trade after its first text: the call, the function box cleared, the result line.
  int RunHostTrade(const char* code, const char* prefix);
  // Void and refund: the supervisor check, the trade, an approved refund's detail line.
  void RunSupervisedTrade(const char* code, const char* prefix);
  // After an approved settlement: the boxes emptied, the trade buttons off, signed out.
  void SignOutAfterSettlement();

  // ---- Appearance, caption, tray (MainWindowLook.cpp)
  void OnPaint();
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnSetfocusStatus();
  void OnKillfocusStatus();
  void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  void OnNcPaint();
  BOOL OnNcActivate(BOOL active);
  void OnNcMouseMove(UINT hitTest, CPoint pt);
  void OnNcLButtonDown(UINT hitTest, CPoint pt);
  void OnNcLButtonUp(UINT hitTest, CPoint pt);
  void OnDestroy();
  void OnSysCommand(UINT id, LPARAM lParam);
  HCURSOR OnQueryDragIcon();
  void DrawCaptionButtons(CDC* dc);
  void DrawCaptionButtonHover(CDC* dc, int button);
  void DrawCaptionButtonPressed(CDC* dc, int button);
  void LoadCaptionBitmaps();
  void ReleaseCaptionBitmaps();
  void AddTrayIcon();
  void DeleteTrayIcon();
  void MeasureCaptionButtons(int windowWidth);
  // 2 minimise, 3 close, 0 elsewhere; pt in screen coordinates.
  int CaptionButtonAt(CPoint screen) const;
  void RepaintStatusLine();

  enum { HOVER_NONE = 0, HOVER_MINIMIZE = 2, HOVER_CLOSE = 3 };

  HICON m_hIcon;
  HACCEL m_hAccel;
  // Fonts F1 to F6.
  CFont m_fontLabel;     // F1
  CFont m_fontChoose;    // F2
  CFont m_fontButton;    // F3
  CFont m_fontEdit;      // F4
  CFont m_fontStatus;    // F5
  CFont m_fontCaption;   // F6
  COLORREF m_crText;
  COLORREF m_crBack;
  CBrush m_brCaption;
  CBrush m_brBack;
  int m_nCaptionHeight;
  int m_nCaptionHover;
  CRect m_rcClose;     // window coordinates
  CRect m_rcMinimize;
  // The caption pictures, each in a memory context for the window's life.
  CBitmap m_bmpLogo, m_bmpBackdrop, m_bmpClose, m_bmpCloseHover, m_bmpMinimize, m_bmpMinimizeHover;
  CDC m_dcLogo, m_dcBackdrop, m_dcClose, m_dcCloseHover, m_dcMinimize, m_dcMinimizeHover;
  enum { kCaptionPictures = 6 };
  HGDIOBJ m_oldSelected[kCaptionPictures];
  SkinCaptionPicture m_captionPictures[kCaptionPictures];
  // Close first, then minimise: the hit test's and the normal painting's order.
  SkinTitleButton m_titleButtonTable[2];
  SkinTitleButtons m_titleButtons;
  NOTIFYICONDATAA m_nid;
  bool m_bTrayAdded;

  CSkinButton m_btn[kSlots];  // in section order: 1002 ... 1013, 1015, 1051
  CStatusEdit m_editStatus;

  DECLARE_MESSAGE_MAP()
};

// The id of the first running process whose program file name is exactly name (case included;
// the match is logged), or -1.
long GetProcessIdByName(const char* name);
