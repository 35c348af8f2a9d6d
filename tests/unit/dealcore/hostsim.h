// The test acquirer host (tests/peers/acquirer_host.py) for the engine's Wine tests: one per test,
// started through the Unix shell on free ports, scripted and read over its JSON control port.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace hostsim {

// One request as the host decoded it.
struct Request {
  int conn = 0;                       // connection number, from 1
  bool complete = false;
  std::string kind;                   // "sale", "reversal", "settlement", "batch_upload", ...
  std::string mti;
  std::string head;                   // hex of the 30-byte head, empty when none came
  std::string raw;                    // hex of everything received
  std::string mac;                    // "ok", "mismatch", "absent", "unchecked"
  std::map<int, std::string> fields;  // as the host shows them (BCD digits, ASCII text)
};

class Host {
 public:
  // Starts the host with the test keys; its files go into dir (a Windows path ending in "\").
  explicit Host(const std::string& dir);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return port_ > 0 && control_ > 0; }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }

  // A JSON array of actions queued for the next requests; a JSON action for all the others.
  bool Script(const std::string& actions);
  bool Default(const std::string& action);
  std::vector<Request> Requests();
  // Ends the host (also done by the destructor); its port is refused from then on.
  void Stop();

 private:
  std::string Command(const std::string& json);

  std::string dir_, error_;
  int port_ = 0, control_ = 0;
};

// The test keys (clear, hex) the host checks MAC and track data with, and the same keys as the
// terminal stores them: key.ini under the key-store key, PIN_KEY and MAC_KEY under the master key.
extern const char kStoreKey[];
extern const char kKeyIniTerm[];  // the terminal number key.ini holds the keys of
std::string KeyIni();
extern const char kPinKeyStored[];
extern const char kMacKeyStored[];

}  // namespace hostsim
