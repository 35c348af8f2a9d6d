// The floor of the sale bench: a minimal program that sends one captured request (head and frame,
// as the engine sent it) to the host simulator and reads its reply by the reply's length bytes,
// one connection per message as the engine does. Usage: raw_exchange <request file> <port>
// <result file> [runs]; it writes the median in milliseconds into the result file. Run by
// sale_bench, which captures the request and starts the simulator.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchClock.h"

namespace {

bool ReadAll(SOCKET s, char* buf, int n) {
  for (int got = 0; got < n;) {
    int r = recv(s, buf + got, n - got, 0);
    if (r <= 0) return false;
    got += r;
  }
  return true;
}

// One exchange: false when the host did not answer whole.
bool Exchange(const std::string& request, int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons((u_short)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, (sockaddr*)&a, sizeof a) == 0;
  for (size_t sent = 0; ok && sent < request.size();) {
    int r = send(s, request.data() + sent, (int)(request.size() - sent), 0);
    ok = r > 0;
    sent += ok ? (size_t)r : 0;
  }
  char head[2];
  ok = ok && ReadAll(s, head, 2);
  int len = ok ? ((unsigned char)head[0] << 8 | (unsigned char)head[1]) : 0;
  std::vector<char> body((size_t)len + 1);
  ok = ok && ReadAll(s, body.data(), len);
  closesocket(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    printf("raw_exchange: the floor of sale_bench, which runs it (bash scripts/bench.sh sale)\n");
    return 0;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 2;
  std::string request;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) request.append(chunk, n);
  fclose(f);
  int port = atoi(argv[2]);
  int runs = argc > 4 ? atoi(argv[4]) : 50;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return 3;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    double t0 = BenchNowMs();
    if (!Exchange(request, port)) {
      fprintf(stderr, "raw_exchange: exchange %d not answered\n", i + 1);
      return 4;
    }
    ms.push_back(BenchNowMs() - t0);
  }
  WSACleanup();
  double median = BenchMedian(ms);
  FILE* out = fopen(argv[3], "w");
  if (!out) return 5;
  fprintf(out, "%.3f\n", median);
  fclose(out);
  printf("%-18s %10.2f ms  (floor, %d exchanges)\n", "raw_exchange", median, runs);
  return 0;
}
