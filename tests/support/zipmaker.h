// Zip archives made by the tests, entry by entry: stored or deflated, names in GBK or flagged
// UTF-8, a CRC that can be made wrong, a global comment.
#pragma once
#include <string>
#include <vector>

namespace testkit {

struct ZipItem {
  std::string name;      // as stored (GBK, or UTF-8 when utf8)
  std::string data;
  bool deflate = true;
  bool utf8 = false;
  bool badCrc = false;   // the stored CRC does not match the data
};

// The bytes of a zip archive of these entries, in order.
std::string MakeZip(const std::vector<ZipItem>& items, const std::string& comment = "");

}  // namespace testkit
