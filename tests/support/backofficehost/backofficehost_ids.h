// Ids of the back-office test host's own template (test only).
#pragma once
#define IDD_BOHOST_MAIN 300
#define IDC_BOHOST_STATUS 3001
