// Which installed printer the system page selects for the stored printer name. Pure code.
#pragma once
#include <string>
#include <vector>

// The index of the entry equal to stored; else of the last entry that begins with it (an empty
// stored name begins every entry); else -1.
int ChoosePrinter(const std::vector<std::string>& names, const std::string& stored);

// The names of the installed printers, local ones and connections, in the spooler's order.
std::vector<std::string> InstalledPrinters();
