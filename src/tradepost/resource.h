// Resource ids of tradepost.dll.
#pragma once

#define IDD_UPLOAD_PROGRESS 2000  // "正在上传": the modal dialog while the worker uploads
#define IDC_UPLOAD_PROGRESS 2001  // its smooth progress bar
