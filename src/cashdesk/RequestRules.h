// Request mode's rules: the request kind a cash register's trade type gives, and the function
// section each kind starts.
#pragma once

// The kind of a trade type text (up to its first zero byte) under MESSAGE_TYPE messageType:
// 0: "C" 50, "D" 51, "E" 52, else 52 (bad); 1: one or two digits 0 to 12 that number, else 14
// (bad); any other MESSAGE_TYPE: current. *bad is set for the texts that are logged as wrong.
int RequestKind(const char* tratype, int messageType, int current, bool* bad);

// The function section a kind starts; null for 51 and 52 (nothing to start, *known true) and
// for kinds without a function (*known false).
const char* RequestSection(int kind, bool* known);
