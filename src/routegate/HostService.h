// The check before every trade that the agent's service Hostkeep is in place and running.
#pragma once

// NULL when the service runs; "G8" when its state cannot be queried (missing, or refused) and
// "G9" when it exists but does not run, each after its system-modal box titled "警告".
const char* CheckHostService(void);
