// The bench's host exchange: it sends nothing and answers every upload message as accepted, so
// the batch upload walks the whole journal. Linked in place of the engine's channel.
#include <string.h>

#include "EngineGlobals.h"
#include "HostExchange.h"

int nReadWriteToSrv2(const char*, int, unsigned char* buf, int, int, const char*) {
  // Length, TPDU, header 6021 and zeros, 0330, a bitmap of fields 39 and 41, "00", terminal.
  static unsigned char reply[2 + 41 + 2 + 8];
  memset(reply, 0, sizeof reply);
  reply[1] = (unsigned char)(sizeof reply - 2);
  reply[2] = 0x60;
  reply[7] = 0x60;
  reply[8] = 0x21;
  reply[33] = 0x03;
  reply[34] = 0x30;
  reply[35 + 4] = 0x02;  // field 39
  reply[35 + 5] = 0x80;  // field 41
  memcpy(reply + 43, "00", 2);
  memcpy(reply + 45, gsTerm.TerminalNumber, 8);
  memcpy(buf, reply, sizeof reply);
  return (int)sizeof reply;
}
