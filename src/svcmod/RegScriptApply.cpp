// Writes and removes the registration script's entries below HKEY_CLASSES_ROOT.
#include <windows.h>

#include <string.h>

#include "RegScript.h"

namespace {

// Carries out parsed script entries against HKEY_CLASSES_ROOT. Applying walks the list forwards
// and stops at the first error, leaving what it has already written. Removing walks it backwards,
// goes on past errors and hands back the first one met. Keys are removed through a recursive
// delete, because RegDeleteKeyA refuses a key that still has subkeys.
LONG SetText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

// Deletes a key and everything below it. ERROR_FILE_NOT_FOUND when it is not there.
LONG DeleteTree(HKEY parent, const char* path) {
  HKEY key;
  LONG rc = RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char sub[256];
  for (;;) {
    DWORD n = sizeof sub;
    // Always the first child: each pass removes it.
    if (RegEnumKeyExA(key, 0, sub, &n, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    rc = DeleteTree(key, sub);
    // Without this break, a child that cannot be deleted would stay at index 0 and the loop would
    // never end.
    if (rc != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, path);
}

}  // namespace

long ApplyRegScript(const RegScriptEntry* entries, int count) {
  for (int i = 0; i < count; ++i) {
    const RegScriptEntry& e = entries[i];
    HKEY key;
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, e.path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &key,
                              NULL);
    if (rc != ERROR_SUCCESS) return rc;
    if (e.kind == REG_SCRIPT_VALUE)
      rc = SetText(key, e.name, e.data);
    else if (e.hasData)
      rc = SetText(key, NULL, e.data);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

long RemoveRegScript(const RegScriptEntry* entries, int count) {
  LONG first = ERROR_SUCCESS;
  // Backwards, so a value listed after its key is deleted before that key goes.
  for (int i = count - 1; i >= 0; --i) {
    const RegScriptEntry& e = entries[i];
    LONG rc = ERROR_SUCCESS;
    if (e.kind == REG_SCRIPT_VALUE) {
      HKEY key;
      rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, e.path, 0, KEY_WRITE, &key);
      if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueA(key, e.name);
        RegCloseKey(key);
      }
    } else if (e.kind == REG_SCRIPT_KEY) {
      rc = DeleteTree(HKEY_CLASSES_ROOT, e.path);
    }
    // Something already gone counts as removed, so removal can be repeated.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS && first == ERROR_SUCCESS) first = rc;
  }
  return first;
}
