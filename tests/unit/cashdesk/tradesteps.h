// The cashier's side of a trade at the front end, shared by the trade tests: the purchase
// dialog of a consume, the supervisor check, and the lines of tradelist.dat.
#pragma once
#include <string>
#include <vector>

namespace tradesteps {

// The purchase dialog of a consume: the serial, one row of 药品 typed as a cashier types it (no
// name when name is empty), then OK once the total shows. Fails the test when a step fails.
void Purchase(const char* serial, const char* name, const char* qty, const char* price, const char* total);
// The supervisor check: number and password, each with Enter.
void Supervisor(const char* number, const char* password);
// The detail lines of tradelist.dat with their time field replaced by "<time>".
std::vector<std::string> ListLines(const std::string& file);

}  // namespace tradesteps
