// The system's profile-write call under the same system-wide lock as SetCfgItem, for keys that
// SetCfgItem cannot add (a key missing from the last section). Readers never see the file cut
// short: the write goes to a copy that replaces the file. Windows only.
#pragma once

// 0 written, -1 the lock or the write failed. A null value removes the key, as the call does.
int WriteCfgProfileString(const char* path, const char* section, const char* key, const char* value);
