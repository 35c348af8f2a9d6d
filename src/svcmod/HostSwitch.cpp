// Switch search over the raw command line (see HostSwitch.h).
#include "HostSwitch.h"

#include <stddef.h>

namespace {

struct SwitchName {
  const char* name;
  HostSwitch value;
};

const SwitchName kSwitches[] = {
    {"UnregServer", HOST_SWITCH_UNREGSERVER},
    {"RegServer", HOST_SWITCH_REGSERVER},
    {"Service", HOST_SWITCH_SERVICE},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The whole of text equals name, ignoring ASCII case.
bool EqualsToEnd(const char* text, const char* name) {
  while (*text && *name) {
    if (Lower(*text) != Lower(*name)) return false;
    ++text;
    ++name;
  }
  return *text == '\0' && *name == '\0';
}

}  // namespace

HostSwitch FindHostSwitch(const char* cmdLine) {
  if (!cmdLine) return HOST_SWITCH_NONE;
  for (const char* p = cmdLine; *p; ++p) {
    if (*p != '-' && *p != '/') continue;
    for (const SwitchName& s : kSwitches)
      if (EqualsToEnd(p + 1, s.name)) return s.value;
  }
  return HOST_SWITCH_NONE;
}
