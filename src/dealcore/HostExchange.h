// The channel to the acquirer host: one TCP connection per message, the request sent with or
// without the terminal's 30-byte head, the reply read by its 2-byte length. Judging the reply
// is the caller's business.
#pragma once

enum {
  HOST_BUF_SIZE = 8192,     // what every caller's exchange buffer holds
  HOST_REPLY_MAX = 2014,    // the longest reply the exchange accepts, its length bytes included
  HOST_CONNECT_WAIT = 5,    // seconds for the connection
  HOST_PIECE_WAIT = 5,      // seconds between two pieces of a reply
  HOST_MAX_READS = 20
};

// nReadWriteToSrv2 results besides the reply length (> 0).
enum {
  HOST_NO_ANSWER = 0,       // nothing arrived within the time-out, or the reply was incomplete
  HOST_TOO_LONG = -1,       // the reply announces more than HOST_REPLY_MAX bytes (not read)
  HOST_NO_SOCKET = -6,
  HOST_NO_CONNECT = -10,    // refused, or not connected within HOST_CONNECT_WAIT
  HOST_NO_BLOCKING = -12,
  HOST_SEND_FAILED = -13
};

// Sends len bytes of buf (HostHead first; from byte 30 when NEEDHEAD of section TERMINF is 0)
// to host:port and waits up to timeoutSec seconds for the reply, which is copied to the start
// of buf (HOST_BUF_SIZE bytes). flag (comm_flag) is not used. The reply's length on success.
int nReadWriteToSrv2(const char* hostIp, int port, unsigned char* buf, int len, int timeoutSec,
                     const char* flag);
