// The batch upload after a settlement the host did not balance: the journal's records in
// groups of up to 8 entries (type 8), then the end-of-batch count (type 9).
#pragma once

// BatchUpload results.
enum { UPLOAD_OK = 0, UPLOAD_NO_JOURNAL = -1, UPLOAD_NOTHING = -11, UPLOAD_END_REFUSED = -12 };
// Flag 0 takes the records whose resF063 begins "CUP" (entries "00"), flag 1 every record
// (entries "01"). gsInData.tratype and dynData are as before when it returns.
int BatchUpload(int flag);

// SendUploadMessage results besides 1 (accepted).
enum { UPLOAD_MSG_ACCEPTED = 1, UPLOAD_MSG_NOT_BUILT = -3, UPLOAD_MSG_NO_ANSWER = -6,
       UPLOAD_MSG_UNPARSABLE = -11, UPLOAD_MSG_REFUSED = -15, UPLOAD_MSG_WRONG_TYPE = -16 };
// Sends one upload message of type 8 or 9 with the field-48 digits of gszBatchField48: accepted
// when the reply is a "0330" with code "00" and our terminal number.
int SendUploadMessage(int type);
