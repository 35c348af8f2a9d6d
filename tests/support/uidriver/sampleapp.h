// Control ids of the driver's sample dialog, shared by its template, its code and the driver's tests.
#pragma once

#define IDD_SAMPLE 100
#define IDC_SAMPLE_EDIT 1001    // amount edit, first tab stop
#define IDC_SAMPLE_COPY 1002    // copies the edit's text into IDC_SAMPLE_RESULT and turns the patch green
#define IDC_SAMPLE_LABEL 1003   // static with a Chinese caption
#define IDC_SAMPLE_CHECK 1004   // auto check box
#define IDC_SAMPLE_SECOND 1005  // second edit, reached with Tab
#define IDC_SAMPLE_RESULT 1006  // "已复制:" + the edit's text after a copy
#define IDC_SAMPLE_HOVER 1007   // last mouse report: "悬停", "离开" or "nc <hit-test>"
#define IDC_SAMPLE_PATCH 1008   // owner-drawn colour patch: blue, green after a copy
#define IDC_SAMPLE_KEYS 1009    // key messages the amount edit received: D<vk> C<char> U<vk>
#define IDC_SAMPLE_LIST 1010    // drop-down list "甲", "乙 b", "丙\c"; a selection change writes
                                // "选中:<index>" into IDC_SAMPLE_RESULT

// Colours of the patch, as COLORREF.
#define SAMPLE_PATCH_BEFORE 0x00F05A22u  // RGB(0x22, 0x5A, 0xF0)
#define SAMPLE_PATCH_AFTER 0x0022B04Cu   // RGB(0x4C, 0xB0, 0x22)
