// libFuzzer target: the zip layer on a package of any bytes. Byte 0 says whether to extract;
// the rest is the archive. Open lists the entries and refuses an archive with an unsafe path;
// every listed path is relative with no "." or ".." part, no drive and no stream; extraction
// writes nothing outside the target folder, and a failed entry leaves no file of its own.
#include <ftw.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ZipArchive.h"
#include "fuzzkit.h"

namespace {

std::vector<std::string> g_found;

int Collect(const char* path, const struct stat*, int, struct FTW*) {
  g_found.push_back(path);
  return 0;
}

int Remove(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveTree(const std::string& dir) { nftw(dir.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS); }

// Every file and folder below dir.
std::vector<std::string> Tree(const std::string& dir) {
  g_found.clear();
  nftw(dir.c_str(), Collect, 16, FTW_PHYS);
  return g_found;
}

// A relative path with no empty, "." or ".." part, no drive and no stream, its parts split as
// the system reads GBK: a lead byte with a trail byte is one character, whatever the trail.
bool SafeRelative(const std::string& p) {
  if (p.empty() || p[0] == '\\' || p[0] == '/') return false;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = (unsigned char)p[i];
    unsigned char t = i + 1 < p.size() ? (unsigned char)p[i + 1] : 0;
    if (c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F) {
      parts.back() += p.substr(i++, 2);
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else if (c == ':') {
      return false;
    } else {
      parts.back() += (char)c;
    }
  }
  for (const std::string& part : parts)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool extract = data[0] & 1;
  // The scratch folder holds the package and the target, nothing else; a sibling of the
  // target has to stay as it is.
  const std::string base = fuzzkit::Scratch("zip/");
  RemoveTree(base);
  Check(mkdir(base.c_str(), 0755) == 0 && mkdir((base + "down").c_str(), 0755) == 0 &&
        mkdir((base + "keep").c_str(), 0755) == 0);
  fuzzkit::WriteFile(base + "pkg.zip", std::string((const char*)data + 1, size - 1));
  fuzzkit::WriteFile(base + "keep/tradelog", "journal");

  CZipArchive zip;
  if (!zip.Open((base + "pkg.zip").c_str())) {
    Check(zip.GetNoEntries() == 0 && zip.LastError()[0] != '\0');
    return 0;
  }
  std::string comment;
  zip.GetGlobalComment(comment);
  for (int i = 0; i < zip.GetNoEntries(); ++i) Check(SafeRelative(zip.GetEntryPath(i)));
  Check(zip.GetEntryPath(zip.GetNoEntries()).empty() && zip.GetEntryPath(-1).empty());
  if (!extract) return 0;
  std::string target = base + "down\\";
  std::vector<std::string> before;
  for (int i = 0; i < zip.GetNoEntries(); ++i) {
    std::string path = zip.GetEntryPath(i);
    for (char& c : path)
      if (c == '\\') c = '/';
    bool ok = zip.ExtractFile(i, target.c_str());
    // A file entry that failed is not left half-written (unless an earlier entry of the same
    // name made the file).
    bool earlier = false;
    for (const std::string& b : before) earlier = earlier || b == path;
    before.push_back(path);
    if (!ok && !zip.IsDirectory(i) && !earlier) {
      struct stat st;
      bool there = stat((base + "down/" + path).c_str(), &st) == 0;
      Check(!there || S_ISDIR(st.st_mode));
    }
  }
  for (const std::string& p : Tree(base)) {
    std::string rel = p.substr(base.size() - 1);
    Check(rel.empty() || rel == "/" || rel == "/pkg.zip" || rel == "/keep" || rel == "/keep/tradelog" || rel == "/down" ||
          rel.compare(0, 6, "/down/") == 0);
  }
  Check(fuzzkit::ReadFile(base + "keep/tradelog") == "journal");
  return 0;
}
