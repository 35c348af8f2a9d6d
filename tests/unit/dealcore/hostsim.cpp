// Runs the test acquirer host from a Wine program. Wine starts a Unix program without a process
// handle or standard handles, so the host writes its two ports into files, is driven over its
// control port, and ends on "stop" or, at the latest, after its lifetime.
#include "hostsim.h"

#include <winsock2.h>

#include <cJSON.h>
#include <stdio.h>
#include <stdlib.h>

#include "tallytest.h"
#include "testkit.h"

#ifndef HOSTSIM_SCRIPT
#error HOSTSIM_SCRIPT names acquirer_host.py (a Unix path)
#endif

namespace hostsim {

// Starts the Python acquirer through a Unix shell, learns its ports from two files and then steers
// it with JSON lines over a local control connection. A test constructs a Host, checks Ok, scripts
// its answers, runs trades against Port and reads back what arrived with Requests. control_ is the
// state all of this hangs on: it is positive once the host has reported in and returns to 0 on
// Stop. The key constants give engine and host the same keys, stored for the one and clear for the
// other.
const char kStoreKey[] = "0123456789ABCDEFFEDCBA9876543210";
const char kKeyIniTerm[] = "12345678";
// Made with the host's own ciphers: master key 1C587F1C13924FEF6D0E1D3A4B5C6F70 and track key
// 89ABCDEF01234567A1B2C3D4E5F60718 under kStoreKey; PIN key 3132333435363738FEDCBA9876543210 and
// MAC key 0F1E2D3C4B5A69788796A5B4C3D2E1F0 under the master key.
const char kPinKeyStored[] = "221EFD38E4A36D169CC3DBABD54C6AA0";
const char kMacKeyStored[] = "E30F64EBC9427C7E062B9AFA75C6D3C8";

// Both sections use the terminal number as the entry name, so it has to equal TERM_ID in the
// settings. The values are the master key and the track key as encrypted under kStoreKey.
std::string KeyIni() {
  return std::string("[MASTER_KEY]\r\n") + kKeyIniTerm + "=01E9D8DA9182FC1F3C1B37DF15D852B4\r\n[TRK_PROTECT_KEY]\r\n" +
         kKeyIniTerm + "=4230EF1CB2684955FD7AF640961CDB8B\r\n";
}

namespace {

// The clear keys handed to the host. Changing one means computing its stored form above anew, or
// engine and host no longer agree on MACs, PIN blocks or tracks.
const char kKeysJson[] =
    "{\"master_key\": \"1C428F40C8249868697A149EF2C72C40\", \"pin_key\": \"3132333435363738FEDCBA9876543210\","
    " \"mac_key\": \"0F1E2D3C4B5A69788796A5B4C3D2E1F0\", \"track_key\": \"89ABCDEF01234567A1B2C3D4E5F60718\"}";

const DWORD kStartWaitMs = 20000;
const int kLifetimeSec = 280;

struct WinsockUser {
  WinsockUser() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  }
  ~WinsockUser() { WSACleanup(); }
};

// A missing item is a null pointer, which cJSON_IsString answers with false, so it reads as empty
// text.
std::string Str(const cJSON* item) { return cJSON_IsString(item) ? item->valuestring : ""; }

}  // namespace

Host::Host(const std::string& dir) : dir_(dir) {
  // Static, so Winsock starts with the first Host and stays up until the program ends, whichever
  // Host is destroyed first.
  static WinsockUser winsock;
  std::string portFile = dir + "host.port", controlFile = dir + "host.control";
  // Old port files must go before the start, or the loop below could take the ports of an earlier
  // host for the new ones.
  DeleteFileA(portFile.c_str());
  DeleteFileA(controlFile.c_str());
  testkit::WriteFile(dir + "keys.json", kKeysJson);
  auto u = [](const std::string& w) { return "'" + tallytest::UnixPath(w) + "'"; };
  char life[16];
  snprintf(life, sizeof life, "%d", kLifetimeSec);
  // Port 0 lets the system pick free ports, so hosts of parallel tests do not collide. exec
  // replaces the shell with Python instead of leaving it waiting. Output goes to host.out, the
  // place to look when the ports never appear.
  std::string sh = std::string("exec /usr/bin/python3 '") + HOSTSIM_SCRIPT + "' --port 0 --control-port 0" +
                   " --port-file " + u(portFile) + " --control-port-file " + u(controlFile) + " --keys " +
                   u(dir + "keys.json") + " --log " + u(dir + "host.jsonl") + " --read-timeout 10 --hold-limit 60" +
                   " --lifetime " + life + " </dev/null >>" + u(dir + "host.out") + " 2>&1";
  // The whole script sits in double quotes for the Windows command line, which is why the paths
  // inside it carry single quotes.
  std::string cmd = "Z:\\bin\\sh -c \"" + sh + "\"";
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error_ = "the host did not start: " + std::to_string(GetLastError());
    return;
  }
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. An empty port file reads as 0
  // and keeps the loop going. Only the control port ends it, so the host's own port must be in its
  // file by then.
  while (GetTickCount() - start < kStartWaitMs && control_ <= 0) {
    port_ = atoi(testkit::ReadFile(portFile).c_str());
    control_ = atoi(testkit::ReadFile(controlFile).c_str());
    if (control_ <= 0) Sleep(50);
  }
  if (!Ok()) error_ = "the host wrote no ports within 20 s; see " + dir + "host.out";
}

Host::~Host() { Stop(); }

void Host::Stop() {
  // Covers a host that never started and a second call, so the destructor does nothing after an
  // explicit Stop.
  if (control_ <= 0) return;
  Command("{\"cmd\": \"stop\"}");
  control_ = 0;
  // The listener closes within the host's next fifth of a second.
  Sleep(400);
}

// Opens a new connection for each command. The result is empty when the connection fails, and may
// lack its newline when the host closes early or a receive exceeds the 20 s timeout.
std::string Host::Command(const std::string& json) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return "";
  sockaddr_in addr;
  ZeroMemory(&addr, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)control_);
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  DWORD ms = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
  std::string answer;
  if (connect(s, (sockaddr*)&addr, sizeof addr) == 0) {
    // The newline ends a command, and the answer is likewise read up to one, because a long answer
    // such as the request list arrives in several pieces.
    std::string line = json + "\n";
    send(s, line.data(), (int)line.size(), 0);
    char buf[65536];
    int n;
    while (answer.find('\n') == std::string::npos && (n = recv(s, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
  }
  closesocket(s);
  return answer;
}

// actions is pasted in as JSON, so it must already be valid. Success is found by text, including
// the single blank after the colon, so the host's JSON spacing matters.
bool Host::Script(const std::string& actions) {
  return Command("{\"cmd\": \"script\", \"actions\": " + actions + "}").find("\"ok\": true") != std::string::npos;
}

bool Host::Default(const std::string& action) {
  return Command("{\"cmd\": \"default\", \"action\": " + action + "}").find("\"ok\": true") != std::string::npos;
}

// When no answer comes, the parse gives null, which the cJSON calls accept, and the list is empty.
// An empty list therefore does not prove that nothing reached the host.
std::vector<Request> Host::Requests() {
  std::vector<Request> out;
  cJSON* root = cJSON_Parse(Command("{\"cmd\": \"requests\"}").c_str());
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "requests");
  const cJSON* item;
  cJSON_ArrayForEach(item, list) {
    Request r;
    const cJSON* conn = cJSON_GetObjectItemCaseSensitive(item, "conn");
    r.conn = cJSON_IsNumber(conn) ? conn->valueint : 0;
    r.complete = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(item, "complete"));
    r.kind = Str(cJSON_GetObjectItemCaseSensitive(item, "kind"));
    r.mti = Str(cJSON_GetObjectItemCaseSensitive(item, "mti"));
    r.head = Str(cJSON_GetObjectItemCaseSensitive(item, "head"));
    r.raw = Str(cJSON_GetObjectItemCaseSensitive(item, "raw"));
    r.mac = Str(cJSON_GetObjectItemCaseSensitive(item, "mac"));
    const cJSON* f;
    // JSON names are text, so the field number is converted: "11" fills fields[11].
    cJSON_ArrayForEach(f, cJSON_GetObjectItemCaseSensitive(item, "fields")) r.fields[atoi(f->string)] = Str(f);
    out.push_back(r);
  }
  // Frees the whole tree; the requests hold their own copies of the strings by now.
  cJSON_Delete(root);
  return out;
}

}  // namespace hostsim
