// Inside tradepost.dll: the export, the worker's steps and the TLS state they share.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <openssl/ssl.h>

extern "C" int __stdcall UpTrade(const char* recordPath);

// The TLS connection of the line being sent, and its context; null between lines.
extern SSL* gUploadSsl;
extern SSL_CTX* gUploadCtx;
// The socket the TLS connection runs over.
extern SOCKET gUploadSocket;

// The worker: UpTrade's result is its exit code.
UINT __cdecl UploadWorker(LPVOID);
// Paths from the library's own folder (gsPOSINI = welocfg.ini) and Winsock 2.2. 0, or -1 when
// Winsock cannot start.
int InitUploadEnv();
// A client context that verifies the server against uptradeca.pem beside the library. 0 or -1.
int InitCTX();
// The TLS connection over the connected socket, the server's certificate checked against the
// dotted address ip. 0 or -1.
int TlsConnect(SOCKET s, const char* ip);
// Shuts the TLS connection down and frees it and the context.
void TlsClose();
// The bar's position: bytes, or 1 when bytes is 0 or less.
void SetUploadProgress(long bytes);

// Routines that nothing in the system calls.
int VerifyCallbackStub(int ok, X509_STORE_CTX* store);
int UploadJsonRecords();
int ConnectPlainSocket(const char* ip, int port, int timeout);
int CloseSocketAndCleanup(SOCKET s);
