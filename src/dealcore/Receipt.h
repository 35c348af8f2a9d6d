// The receipts: receipt.txt from the templates receipt.fmt (trades) and receipt_settle.fmt
// (settlement), the fixed trade layout, and the parameter report; printed by tallyroll.dll.
#pragma once
#include "EngineRecords.h"

enum { RECEIPT_TRADE = 1, RECEIPT_SETTLE = 2 };

// Writes receipt.txt from the template of kind (the settlement's after gsSumdata) and prints it.
// 0 once receipt.txt is written (a missing template leaves its complaint there, unprinted);
// -1 when the sums or receipt.txt failed. A settlement receipt that is no reprint is also copied
// over checkdata.prt.
int PrintTemplateReceipt(int reprint, int kind);
// Writes the fixed layout (text mode), once with PAPER '1', else twice; not printed. 0 or -1.
int WriteFixedReceipt(int reprint);
// The parameter report (external code 13): deletes receipt.txt, binds the libraries, reads the
// settings and prints the terminal's core parameters. rspcode of io becomes "00", "Y3", or
// stays as it was when the report stopped earlier. 0; -5 receipt.txt exists and cannot be
// deleted; the binding's code; the settings' code.
int PrintParamReport(InData* io);
