// The host's command-line switches: found anywhere after "-" or "/", matched case-insensitively
// up to the very end of the line. Pure text logic.
#pragma once

enum HostSwitch {
  HOST_SWITCH_NONE = 0,
  HOST_SWITCH_UNREGSERVER,
  HOST_SWITCH_REGSERVER,
  HOST_SWITCH_SERVICE
};

// The whole command line, program path included. Every "-" or "/" is a candidate: the text after
// it must equal a switch name to its end; the first candidate that does decides.
HostSwitch FindHostSwitch(const char* cmdLine);
