// Test double of a Windows printer: a local printer on Wine's PostScript driver whose port the
// spooler maps (HKCU\Software\Wine\Printing\Spooler) to a Unix file, so each job lands there.
#pragma once
#include <string>

namespace spoolprinter {

// Installs the test driver (once) and adds the printer; each job overwrites unixJobPath.
// ppdPath is the driver's PPD file as a Windows path. False and the reason in error on failure.
bool Add(const std::string& name, const std::string& unixJobPath, const std::string& ppdPath, std::string* error);
// Deletes the printer and its port mapping; true when it is gone.
bool Remove(const std::string& name);

}  // namespace spoolprinter
