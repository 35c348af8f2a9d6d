// Ids and contents of the driver's list-view sample, shared by its template, its code and the tests.
#pragma once

#define IDD_LISTSAMPLE 200
#define IDC_LISTSAMPLE_LIST 1100
// A date picker, 2026-03-15 at start.
#define IDC_LISTSAMPLE_DATE 1101

// Rows 0 and 2 start selected; row 1's name is LISTSAMPLE_LONG_CHARS double-byte characters.
#define LISTSAMPLE_LONG_CHARS 1500
