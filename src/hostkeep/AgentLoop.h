// The agent loop of the host thread: syncwell.dll from the program's folder, run with
// syncwellRun on this thread, and a staged syncwell.tmp swapped in when the agent asks for it.
#pragma once

class CHostkeepModule;

// The module's agent body. false when another agent loop runs on this machine: the program ends.
bool RunAgentLoop(CHostkeepModule& module);
