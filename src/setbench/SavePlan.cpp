// Probing and making the planned writes with the common settings writer.
#include "SavePlan.h"

#include "CfgFile.h"
#include "CfgProfile.h"

namespace {

bool KeyMissing(const char* path, const PlannedWrite& w) {
  char value[CFG_MAX_VALUE + 3];
  return GetCfgItemN(path, w.section.c_str(), w.key.c_str(), value, sizeof value) != 0;
}

// SetCfgItem's answer for the write, without writing.
int ProbeOne(const char* path, const PlannedWrite& w) {
  int rc = ProbeCfgItem(path, w.section.c_str(), w.key.c_str(), w.value.c_str());
  if (rc == -2 && (w.flags & WRITE_SECTION_OPTIONAL)) return 0;
  // A key the profile write makes first can always be set once its line fits.
  if (rc == -3 && (w.flags & WRITE_CREATE_MISSING) && KeyMissing(path, w) &&
      w.key.size() + 1 + w.value.size() <= CFG_MAX_LINE)
    return 0;
  return rc;
}

}  // namespace

void SavePlan::Add(int saver, const char* section, const char* key, const char* value, int code, unsigned flags) {
  writes_.push_back(PlannedWrite{saver, section, key, value ? value : "", code, flags});
}

int SavePlan::Probe(const char* path, int saver) const {
  for (const PlannedWrite& w : writes_)
    if (w.saver == saver && ProbeOne(path, w) != 0) return w.code;
  return 0;
}

int SavePlan::Write(const char* path, int* failedSaver) const {
  for (const PlannedWrite& w : writes_) {
    if ((w.flags & WRITE_CREATE_MISSING) && KeyMissing(path, w))
      WriteCfgProfileString(path, w.section.c_str(), w.key.c_str(), " ");
    int rc = SetCfgItem(path, w.section.c_str(), w.key.c_str(), w.value.c_str());
    if (rc == -2 && (w.flags & WRITE_SECTION_OPTIONAL)) continue;
    if (rc != 0) {
      if (failedSaver) *failedSaver = w.saver;
      return w.code;
    }
  }
  return 0;
}

bool SavePlan::HasWrites(int saver) const {
  for (const PlannedWrite& w : writes_)
    if (w.saver == saver) return true;
  return false;
}
