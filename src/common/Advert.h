// The advertisement text of a receipt: Adversitment.txt cut into lines by the TERMINF settings
// giPrintAdversitmentRows and giPrintAdversitmentWidths.
#pragma once

enum {
  ADVERT_TEXT_MAX = 2048,  // bytes of the file's joined text that are read (terminator included)
  ADVERT_OUT_MAX = 4100    // the result always fits this many bytes, terminator included
};

// out holds ADVERT_OUT_MAX bytes. 0; -1 no path, no file or no text; -2 rows unreadable;
// -3 width unreadable (a value that is not a positive number counts as unreadable).
int getAdversitmentInfo(char* out);
