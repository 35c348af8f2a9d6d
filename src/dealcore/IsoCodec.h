// The host message codec: the terminal's 30-byte head, the request builder over the template
// table and the engine's records, the reply parser into dynData with its MAC check, and the
// masked frame dump. The channel (sending, framing, time-outs) lives elsewhere.
#pragma once
#include "IsoTemplate.h"

enum {
  ISO_HEAD_SIZE = 30,     // HostHead, before the length bytes
  ISO_HEAD_SHORT = 17,    // the part of the head reversals, inquiries and uploads fill
  ISO_FRAME_BUF = 6187,   // the codec's frame buffer
  ISO_OUT_MIN = 6144,     // what ISO8583_BuildFrame may write
  ISO_FIXED_PART = 41,    // TPDU, header, message type and bitmap
  ISO_MTI_OFFSET = 33,    // of the message type, counted from the length bytes
  ISO_REPLY_MAX = 2014,   // the reply area of the exchange
  ISO_MAC_INPUT_MAX = 6000
};

// Builder results besides the byte count; parser results.
enum { ISO_BUILD_FAILED = -1, ISO_MAC_FAILED = -11 };
enum { ISO_PARSED = 1, ISO_UNPARSABLE = -1 };

// Writes the 30-byte head: bytes 0-3 ver of gsTerm, 4-8 casher bytes 0-4 of gsInData, 9-16
// counter bytes 0-7, 17-26 casher bytes 5-14, 27-29 zero. filled ISO_HEAD_SHORT keeps bytes
// 17-29 zero.
void HostHead(unsigned char* head, int filled);

// The request of a message that fills only ISO_HEAD_SHORT bytes of its head (reversal, upload,
// card-number inquiry): HostHead, then the frame of gsInData.tratype's template, into buf (at
// least ISO_HEAD_SIZE + ISO_OUT_MIN bytes). The bytes to send, head included, or 0 when the frame
// is not built or longer than ISO_SHORT_FRAME_MAX.
enum { ISO_SHORT_FRAME_MAX = 6143 };
int BuildShortHeadRequest(unsigned char* buf);

// Builds the request of gsInData.tratype from its template row into out (at least
// ISO_OUT_MIN bytes): the byte count from the length bytes on, ISO_BUILD_FAILED, or
// ISO_MAC_FAILED. The N form writes at most cap bytes.
int ISO8583_BuildFrame(const IsoTemplate* row, unsigned char* out);
int ISO8583_BuildFrameN(const IsoTemplate* row, unsigned char* out, int cap);

// Parses a reply, from its length bytes on, into dynData (zeroed first): ISO_PARSED or
// ISO_UNPARSABLE. A MAC mismatch is no failure: it makes resF039 "A0" (not for a sign-in).
// A sign-in reply also sets the working keys and may change sbatchno and BATCH_NO. The plain
// form reads at most ISO_REPLY_MAX bytes of the exchange's buffer; the N form at most
// available bytes.
int ISO8583_FreeFrame(const unsigned char* reply);
int ISO8583_FreeFrameN(const unsigned char* reply, int available);

// The masking policy of logs and dumps: true when a field's value never appears (card number,
// track data, PIN block, keys; the card list of a card-number inquiry).
bool IsoFieldHidden(int fieldNo, int tradeType);
// Copies a frame (from its length bytes on) with the data of every hidden field overwritten
// by '*'; from a point where the frame cannot be walked on, everything is overwritten.
void IsoMaskFrame(const unsigned char* frame, int len, unsigned char* out, int tradeType);
// Hex dump of a buffer whose frame starts at frameOffset (30 when a HostHead comes first),
// masked as above for the current trade type. The only writer of raw frames to the logs.
void IsoDumpFrame(const char* title, const unsigned char* buf, int len, int frameOffset);
