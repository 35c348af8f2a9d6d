// MakeZip: local headers, data, central directory and end record (see zipmaker.h).
#include "zipmaker.h"

#include <string.h>
#include <zlib.h>

namespace testkit {

namespace {

// Zip stores its numbers little-endian, so the low byte goes first: 0x0304 is written as 04 03.
// Bits above the sixteenth are dropped without notice.
void Put16(std::string& s, unsigned v) {
  s += (char)(v & 0xff);
  s += (char)((v >> 8) & 0xff);
}
void Put32(std::string& s, unsigned long v) {
  Put16(s, (unsigned)(v & 0xffff));
  Put16(s, (unsigned)((v >> 16) & 0xffff));
}

// The negative window size makes zlib emit a bare deflate stream, without its own header and
// checksum, which is the form zip method 8 holds.
std::string RawDeflate(const std::string& data) {
  z_stream z;
  memset(&z, 0, sizeof z);
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized for the worst case, so a single deflate call with Z_FINISH can take all
  // the input; the string is then cut to the bytes produced.
  std::string out(deflateBound(&z, (uLong)data.size()) + 16, '\0');
  z.next_in = (Bytef*)data.data();
  z.avail_in = (uInt)data.size();
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string MakeZip(const std::vector<ZipItem>& items, const std::string& comment) {
  std::string zip, central;
  for (const ZipItem& it : items) {
    unsigned long crc = crc32(0L, (const Bytef*)it.data.data(), (uInt)it.data.size());
    // The wrong value goes into both the local header and the central record, so the two agree
    // with each other and only the data contradicts them.
    if (it.badCrc) crc ^= 0x5a5a5a5aUL;
    std::string body = it.deflate ? RawDeflate(it.data) : it.data;
    unsigned method = it.deflate ? 8 : 0;
    unsigned flag = it.utf8 ? (1u << 11) : 0;
    // Taken before the local header is appended, because the central record must point at that
    // header's first byte.
    unsigned long offset = (unsigned long)zip.size();
    Put32(zip, 0x04034b50UL);
    Put16(zip, 20);
    Put16(zip, flag);
    Put16(zip, method);
    Put16(zip, 0);
    Put16(zip, 0x21);
    Put32(zip, crc);
    Put32(zip, (unsigned long)body.size());
    Put32(zip, (unsigned long)it.data.size());
    Put16(zip, (unsigned)it.name.size());
    Put16(zip, 0);
    zip += it.name;
    zip += body;

    // Central records collect in their own string while the entries are written, since the
    // directory has to follow the last entry.
    Put32(central, 0x02014b50UL);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flag);
    Put16(central, method);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, (unsigned long)body.size());
    Put32(central, (unsigned long)it.data.size());
    Put16(central, (unsigned)it.name.size());
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += it.name;
  }
  // Must be read before the directory is appended. With no items it is 0 and the archive is just
  // the 22-byte end record plus the comment.
  unsigned long centralAt = (unsigned long)zip.size();
  zip += central;
  Put32(zip, 0x06054b50UL);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, (unsigned)items.size());
  Put16(zip, (unsigned)items.size());
  Put32(zip, (unsigned long)central.size());
  Put32(zip, centralAt);
  Put16(zip, (unsigned)comment.size());
  zip += comment;
  return zip;
}

}  // namespace testkit
