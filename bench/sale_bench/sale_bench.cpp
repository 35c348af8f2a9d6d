// 50 approved consumes through PreDealcore, as the dispatcher calls it (no dialogs, no daily
// sign-in or settlement, no printing), against the host simulator with no delay; then the floor:
// raw_exchange replays the request the engine sent, captured by the simulator, 50 times. Prints
// both medians, their ratio and its goal. Usage: sale_bench [scratch folder]; run by scripts/bench.sh.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CfgProfile.h"
#include "EngineRecords.h"
#include "Secrets.h"

namespace {

// Main installs the store key, starts the simulator through a Unix shell and learns its two ports
// from files. It then builds a program folder aimed at that port, loads the engine from there and
// times each sale. The simulator's log supplies the request that raw_exchange replays, so the
// replay comes after the sales and needs the simulator still running. Once the simulator has
// started, failures are carried in rc instead of returned, so that the stop command and the
// removal of the store key are still reached.
const int kSales = 50;
const double kGoal = 3.0;  // a sale through the engine against the bare exchange it makes

// Test keys of the simulator; key.ini and setbench.ini hold them as the installation would.
const char kStoreKey[] = "0123456789ABCDEFFEDCBA9876543210";
// The simulator is given these through keys.json, while the engine's side goes into key.ini and
// setbench.ini, so a change here needs matching values below.
const char kKeysJson[] =
    "{\"master_key\": \"1C428F40C8249868697A149EF2C72C40\", \"pin_key\": \"3132333435363738FEDCBA9876543210\", "
    "\"mac_key\": \"0F1E2D3C4B5A69788796A5B4C3D2E1F0\", \"track_key\": \"89ABCDEF01234567A1B2C3D4E5F60718\"}";
const char kTerm[] = "12345678";
const char kMasterUnderStore[] = "01E9D8DA9182FC1F3C1B37DF15D852B4";
const char kTrackUnderStore[] = "4230EF1CB2684955FD7AF640961CDB8B";
const char kPinKeyUnderMaster[] = "221EFD38E4A36D169CC3DBABD54C6AA0";
const char kMacKeyUnderMaster[] = "E30F64EBC9427C7E062B9AFA75C6D3C8";

// GetProcAddress returns an untyped pointer, so the compiler cannot check this signature; a wrong
// calling convention would unbalance the stack in a 32-bit build.
typedef int(__stdcall* PreDealcoreFn)(const char*, InData*, DynData*);

// Wine shows the Unix root as drive Z:, so "/opt/x" becomes "Z:\opt\x\". The closing backslash
// lets callers append a file name directly.
std::string WinPath(const char* unixPath) {
  std::string w = "Z:";
  for (const char* p = unixPath; *p; ++p) w += *p == '/' ? '\\' : *p;
  if (w.back() != '\\') w += '\\';
  return w;
}

// Drops the drive without looking at its letter, so the result is right for Z: paths only:
// "Z:\tmp\a" becomes "/tmp/a". A path without a drive just has its slashes turned.
std::string UnixPath(const std::string& win) {
  std::string u = win.size() > 2 && win[1] == ':' ? win.substr(2) : win;
  for (char& c : u)
    if (c == '\\') c = '/';
  return u;
}

// The result of fclose counts too, because buffered bytes may fail to reach the disk only then.
bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// A missing file and an empty one both give "", which the polling in main reads as "not there
// yet".
std::string ReadText(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char b[4096];
  for (size_t n; (n = fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
  fclose(f);
  return s;
}

// Starts a program and returns whether it started; *process gets its handle (Wine gives none for
// a Unix program, which runs all the same).
bool Start(const std::string& commandLine, HANDLE* process) {
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a writable, null-terminated buffer, hence the copy of the command line.
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back('\0');
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  // The thread handle is not needed; the process handle passes to the caller, who closes it.
  if (pi.hThread) CloseHandle(pi.hThread);
  *process = pi.hProcess;
  return true;
}

// Has its own Winsock start-up and clean-up, as nothing else in this program opens a socket. The
// recv waits for an answer or the end of the connection; what it brings is ignored, and the return
// value tells only whether the command was sent.
bool SendStop(int controlPort) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons((u_short)controlPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char kStop[] = "{\"cmd\": \"stop\"}\n";
  bool ok = s != INVALID_SOCKET && connect(s, (sockaddr*)&a, sizeof a) == 0 &&
            send(s, kStop, (int)strlen(kStop), 0) > 0;
  char answer[64];
  if (ok) recv(s, answer, sizeof answer, 0);
  if (s != INVALID_SOCKET) closesocket(s);
  WSACleanup();
  return ok;
}

// The program folder: the engine and its libraries, the shipped files, key.ini and the settings.
bool MakeProgramFolder(const std::string& prog, int port) {
  // The results are ignored because the folders may remain from an earlier run; if one is really
  // missing, the copying or writing below fails.
  CreateDirectoryA(prog.c_str(), nullptr);
  CreateDirectoryA((prog + "log").c_str(), nullptr);
  CreateDirectoryA((prog + "settle").c_str(), nullptr);
  std::string program = WinPath(KIVO_PROGRAM_DIR);
  const char* const kFiles[] = {"dealcore.dll", "keyshield.dll", "tallyroll.dll", "rspcode.ini", "receipt.fmt",
                                "receipt_settle.fmt", "transTypelist.dat", "banklist.ini", "setbench.ini"};
  // Overwrites existing files, so every run starts from the shipped setbench.ini; the settings
  // below must therefore be written after this loop.
  for (const char* f : kFiles)
    if (!CopyFileA((program + f).c_str(), (prog + f).c_str(), FALSE)) {
      fprintf(stderr, "sale_bench: %s%s not copied\n", program.c_str(), f);
      return false;
    }
  std::string keyIni = std::string("[MASTER_KEY]\r\n") + kTerm + "=" + kMasterUnderStore + "\r\n[TRK_PROTECT_KEY]\r\n" +
                       kTerm + "=" + kTrackUnderStore + "\r\n";
  if (!WriteText(prog + "key.ini", keyIni)) return false;
  std::string ini = prog + "setbench.ini";
  char portText[16];
  snprintf(portText, sizeof portText, "%d", port);
  const char* const kSettings[][2] = {
      {"HOST_IP", "127.0.0.1"}, {"HOST_PORT", portText}, {"TERM_ID", kTerm}, {"MCHT_ID", "898440100000001"},
      {"PIN_KEY", kPinKeyUnderMaster}, {"MAC_KEY", kMacKeyUnderMaster}, {"giRunMode", "2"},
      {"NEEDAMOUNTDLG", "0"}, {"NEEDUNDODLG", "0"}, {"NEEDREFUNDDLG", "0"}, {"NEED_CARD_DLG", "0"},
      {"NEED_CONFIRMCARD_DLG", "0"}, {"NEEDAUTOLOGIN", "0"}, {"NEEDAUTOSETTLE", "0"}, {"giPrintMode", "0"},
      {"NEED_PASSWD_DLG", "0"}};
  // Changes single keys and keeps the rest of the shipped settings; a nonzero result means the key
  // was not written.
  for (const auto& kv : kSettings)
    if (WriteCfgProfileString(ini.c_str(), "TERMINF", kv[0], kv[1]) != 0) return false;
  return true;
}

// The hex of the first sale request in the simulator's log, as bytes.
std::string CapturedSale(const std::string& log) {
  // Searches each log line as plain text, not as parsed JSON, so the spacing after the colons must
  // match what the simulator writes. Gives "" when there is no sale request or its line has no raw
  // field.
  size_t at = 0;
  for (;;) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find("\"dir\": \"request\"") != std::string::npos && line.find("\"kind\": \"sale\"") != std::string::npos) {
      size_t raw = line.find("\"raw\": \"");
      if (raw == std::string::npos) return "";
      // Skips the 8 characters of the search text, up to the first hex digit.
      raw += 8;
      std::string bytes;
      // Two digits make one byte, so "0210" gives 0x02 and 0x10; the closing quote ends the loop.
      for (size_t i = raw; i + 1 < line.size() && line[i] != '"'; i += 2)
        bytes += (char)strtol(line.substr(i, 2).c_str(), nullptr, 16);
      return bytes;
    }
    if (end == std::string::npos) return "";
    at = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".\\";
  if (dir.back() != '\\') dir += '\\';
  std::string prog = dir + "prog\\";
  CreateDirectoryA(dir.c_str(), nullptr);

  if (WriteInstallSecret(kSecretKeyStoreKey, kStoreKey) != SECRET_OK) {
    fprintf(stderr, "sale_bench: the key-store key cannot be installed\n");
    return 1;
  }
  WriteText(dir + "keys.json", kKeysJson);
  std::string portFile = dir + "host.port", hostOut = dir + "host.out", hostLog = dir + "host.jsonl";
  // A port file left by an earlier run would be taken for this run's port at the first poll.
  DeleteFileA(portFile.c_str());
  // With exec the simulator replaces the shell instead of running as its child. Its output goes to
  // host.out, where the control port is looked for.
  std::string sh = "Z:\\bin\\sh -c \"exec '" + std::string(KIVO_PYTHON) + "' '" + KIVO_ACQUIRER_HOST + "' --keys '" +
                   UnixPath(dir + "keys.json") + "' --port-file '" + UnixPath(portFile) + "' --log '" +
                   UnixPath(hostLog) + "' --control-port 0 --lifetime 900 > '" + UnixPath(hostOut) + "' 2>&1\"";
  HANDLE host = nullptr;
  if (!Start(sh, &host)) {
    fprintf(stderr, "sale_bench: the simulator cannot be started (%lu)\n", GetLastError());
    return 1;
  }
  // The handle may be null under Wine, so the simulator is ended through its control port and not
  // through the handle.
  if (host) CloseHandle(host);
  int port = 0, control = 0;
  // Waits up to 300 times 100 ms, about 30 seconds, for both ports. Without the host port the run
  // fails; without the control port only the stop command is left out.
  for (int i = 0; i < 300 && (port == 0 || control == 0); ++i) {
    Sleep(100);
    port = atoi(ReadText(portFile).c_str());
    std::string out = ReadText(hostOut);
    size_t c = out.find("control ");
    // Skips the 8 characters of "control " to reach the number.
    if (c != std::string::npos) control = atoi(out.c_str() + c + 8);
  }
  int rc = 0;
  if (port == 0) {
    fprintf(stderr, "sale_bench: the simulator did not start: %s\n", ReadText(hostOut).c_str());
    rc = 1;
  }
  std::vector<double> sales;
  if (rc == 0 && !MakeProgramFolder(prog, port)) rc = 1;
  HMODULE lib = rc == 0 ? LoadLibraryA((prog + "dealcore.dll").c_str()) : nullptr;
  PreDealcoreFn call = lib ? (PreDealcoreFn)(void*)GetProcAddress(lib, "PreDealcore") : nullptr;
  if (rc == 0 && !call) {
    fprintf(stderr, "sale_bench: dealcore.dll or PreDealcore not found\n");
    rc = 1;
  }
  static InData in;
  static DynData out;
  for (int i = 0; rc == 0 && i < kSales; ++i) {
    // The fields are filled with memcpy, which adds no terminator; clearing the record first
    // leaves the bytes after them zero.
    memset(&in, 0, sizeof in);
    in.tratype = 0;
    memcpy(in.amount, "000000001250", 12);
    memcpy(in.casher, "10020OPERATOR01", 15);
    memcpy(in.counter, "REG00001", 8);
    // Each sale has its own trace, from 000001 to 000050.
    snprintf(in.counter_trace, sizeof in.counter_trace, "%06d", i + 1);
    memcpy(in.businessday, "20240301", 8);
    // Only the engine call lies between the two clock readings, not the filling of the record.
    double t0 = BenchNowMs();
    int r = call("", &in, &out);
    sales.push_back(BenchNowMs() - t0);
    // A sale counts as approved only when the call returns 0 and field 39 is "00"; the first other
    // outcome ends the loop through rc.
    if (r != 0 || memcmp(out.resF039, "00", 2) != 0) {
      fprintf(stderr, "sale_bench: sale %d ended with %d [%.2s]\n", i + 1, r, out.resF039);
      rc = 1;
    }
  }
  if (lib) FreeLibrary(lib);

  double floor = 0;
  if (rc == 0) {
    std::string request = CapturedSale(ReadText(hostLog));
    std::string captured = dir + "captured.bin", result = dir + "raw.txt";
    if (request.empty() || !WriteText(captured, request)) {
      fprintf(stderr, "sale_bench: no sale request captured\n");
      rc = 1;
    } else {
      char args[64];
      snprintf(args, sizeof args, " %d \"%s\" %d", port, result.c_str(), kSales);
      HANDLE raw = nullptr;
      if (Start("\"" + WinPath(KIVO_BENCH_DIR) + "raw_exchange.exe\" \"" + captured + "\"" + args, &raw) && raw) {
        // Waits at most 600,000 ms, ten minutes, for all the exchanges.
        WaitForSingleObject(raw, 600000);
        CloseHandle(raw);
      }
      // A missing or empty result file reads as 0 and fails the run, which also keeps the division
      // below from dividing by zero.
      floor = atof(ReadText(result).c_str());
      if (floor <= 0) rc = 1;
    }
  }
  if (control) SendStop(control);
  DeleteInstallSecret(kSecretKeyStoreKey);
  if (rc != 0) return rc;
  // With 50 sales BenchMedian takes the 26th smallest time. A 30 ms median over a 10 ms floor
  // gives ratio 3.00, just at the goal; the goal is printed, and missing it does not change the
  // exit code.
  printf("%-18s %10.2f ms  floor %.2f ms  ratio %.2f  goal %.1fx  (%d approved consumes)\n", "sale_predealcore",
         BenchMedian(sales), floor, BenchMedian(sales) / floor, kGoal, kSales);
  return 0;
}
