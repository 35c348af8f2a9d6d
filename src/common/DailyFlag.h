// Daily flags: loginflg.dat and settleflg.dat hold the date (YYYYMMDD) of the last automatic
// sign-in and settlement, or the marker "A0A0A0A0" that forces the next one.
#pragma once

// kind 1 sign-in, any other kind settlement; op 1 check, 2 mark done today, any other force;
// the action runs only for marker '!'. Check: 0 done today (or switched off), 1 no flag file,
// 2 another date, the marker or nothing. Mark and force: 0 written (or switched off), 3 not written.
int auto_settle_login(int kind, int op, char marker);
