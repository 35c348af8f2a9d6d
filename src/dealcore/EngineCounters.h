// The terminal's trace counter (STANS) and batch number (BATCH_NO), kept in gsTerm and in
// section TERMINF of setbench.ini.
#pragma once

// stan + 1 ("%06ld"; above 500000 it is 000001), written to STANS. 0, or -1 when not written.
int AddTraceNo(void);
// sbatchno + 1 ("%06ld"; after 999999 it is 000001), written to BATCH_NO. 0 or -1.
int AddBatchNo(void);
