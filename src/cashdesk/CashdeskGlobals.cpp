// The front end's program-wide state (see CashdeskGlobals.h).
#include "CashdeskGlobals.h"

#include "SkinButton.h"
#include "resource.h"

// Filled by position: normal, pressed, hover, so the order has to follow the fields of
// SkinButtonBitmapIds.
const SkinButtonBitmapIds gSkinButtonBitmaps = {IDB_SKIN_BUTTON_NORMAL, IDB_SKIN_BUTTON_PRESSED,
                                                IDB_SKIN_BUTTON_HOVER};

const char kViewTag[] = "View";

int giRunMode = 0;
int giCloseMode = 0;
int giMessageType = 0;

// gszConfigFile must hold its path before the main dialog sets up its buttons, because
// InitFunctionButtons and the close both pass it straight to the ini functions.
char gszConfigFile[KIVO_PATH_MAX] = "";
char gszAgentConfigFile[KIVO_PATH_MAX] = "";
char gszOperFile[KIVO_PATH_MAX] = "";
char gszPrint[KIVO_PATH_MAX] = "";
char gszImageFile[KIVO_PATH_MAX] = "";

HMODULE ghRoutegateDll = NULL;
HMODULE ghTunewiseDll = NULL;
RoutegateFn gpfnRoutegate = nullptr;
GetTradeInfoFn gpfnGetTradeInfo = nullptr;
UpdateParamFn gpfnUpdateParam = nullptr;

TradeRequest gTradeRequest;
TradeResponse gTradeResponse;
char gszTradeCode[8] = "";

int gbClosedExternally = 0;
int giRequestKind = 0;
int gbRequestTimerFired = 0;
int gbCodePreset = 0;
CString gstrPresetCode;

int gbStatusFocus = 0;
int gbStatusHover = 0;
