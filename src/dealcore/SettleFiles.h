// What a settlement leaves in the folder settle\ of the engine: the day's settlement receipts
// and the retired journals.
#pragma once

// Appends receipt.txt line by line to settle\<YYYYMMDD>_settle.txt. 0, or -1 when either file
// cannot be opened (the folder is not made here).
int ArchiveSettleReceipt(void);
// Appends tradelog to settle\<YYYYMMDD>_tradelog (making settle\ when missing), then deletes
// it. 0; -1 when the copy failed and the journal was moved aside instead; -2 when it could be
// neither copied nor moved (it stays).
int RetireTradeLog(void);
