// kivosecret: the installation's one writer of the protected secrets. It never prints a value;
// "-" reads the value from standard input so it stays off the command line.
#include <stdio.h>
#include <string.h>

#include "Secrets.h"

namespace {

// These numbers are the process exit status, so a calling script can tell a missing secret (2)
// from a malformed one (4); renumbering them changes what such a script sees.
enum { EXIT_DONE = 0, EXIT_USAGE = 1, EXIT_MISSING = 2, EXIT_UNREADABLE = 3, EXIT_MALFORMED = 4,
       EXIT_FAILED = 5 };

const char* const kNames[] = {kSecretOperKey, kSecretKeyStoreKey, kSecretInitialOperPassword};

int Usage() {
  fprintf(stderr,
          "usage: kivosecret set <name> <value>   (or - to read the value from standard input)\n"
          "       kivosecret check <name>\n"
          "       kivosecret delete <name>\n"
          "names: OperKey (16 hex digits), KeyStoreKey (32 hex digits),\n"
          "       InitialOperPassword (1 to 16 decimal digits)\n");
  return EXIT_USAGE;
}

// The match is exact and case-sensitive: "operkey" is refused and leads to the usage text.
bool KnownName(const char* name) {
  for (const char* n : kNames)
    if (strcmp(n, name) == 0) return true;
  return false;
}

// A rejected argument shares the status of a usage error, and a code without its own case ends as
// EXIT_FAILED.
int ExitFor(int rc) {
  switch (rc) {
    case SECRET_OK: return EXIT_DONE;
    case SECRET_MISSING: return EXIT_MISSING;
    case SECRET_UNREADABLE: return EXIT_UNREADABLE;
    case SECRET_MALFORMED: return EXIT_MALFORMED;
    case SECRET_BAD_ARGUMENT: return EXIT_USAGE;
    default: return EXIT_FAILED;
  }
}

// One line of standard input without its line end; false when it is empty or too long.
bool ReadValueLine(char* out, size_t cap) {
  if (!fgets(out, (int)cap, stdin)) return false;
  size_t n = strlen(out);
  // A missing line end means either the last line of the input, which is accepted, or a line
  // longer than the buffer, which is refused rather than cut short. "1234" with CR and LF arrives
  // as 6 characters and is trimmed to 4; a bare line end leaves nothing and returns false.
  bool whole = n > 0 && out[n - 1] == '\n';
  if (!whole && !feof(stdin)) return false;
  while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = '\0';
  return n > 0;
}

int Set(const char* name, const char* arg) {
  // The 8 extra bytes leave room for CR, LF and the terminator after a value of SECRET_TEXT_MAX
  // characters.
  char line[SECRET_TEXT_MAX + 8];
  memset(line, 0, sizeof line);
  const char* value = arg;
  if (strcmp(arg, "-") == 0) {
    if (!ReadValueLine(line, sizeof line)) {
      // A line refused as too long has already put part of the value in the buffer, so it is wiped
      // here as well.
      WipeSecret(line, sizeof line);
      fprintf(stderr, "%s: no value, or a value too long, on standard input\n", name);
      return EXIT_MALFORMED;
    }
    value = line;
  }
  int rc = WriteInstallSecret(name, value);
  // value may point into line, so it must not be used from here on; the messages below need only
  // the name and the code.
  WipeSecret(line, sizeof line);
  if (rc == SECRET_OK) {
    printf("%s: written\n", name);
  } else if (rc == SECRET_MALFORMED) {
    fprintf(stderr, "%s: refused, the value does not have the setting's format\n", name);
  } else {
    fprintf(stderr, "%s: cannot be stored (code %d)\n", name, rc);
  }
  return ExitFor(rc);
}

// Reads the secret in full just to learn the result code, and wipes the text before anything is
// printed.
int Check(const char* name) {
  char value[SECRET_BUF];
  int rc = ReadInstallSecret(name, value, sizeof value);
  WipeSecret(value, sizeof value);
  switch (rc) {
    case SECRET_OK: printf("%s: present and well-formed\n", name); break;
    case SECRET_MISSING: printf("%s: missing\n", name); break;
    case SECRET_UNREADABLE: printf("%s: present but cannot be read or decrypted\n", name); break;
    case SECRET_MALFORMED: printf("%s: present but malformed\n", name); break;
    default: printf("%s: cannot be checked (code %d)\n", name, rc); break;
  }
  return ExitFor(rc);
}

// Deleting a name that was not set prints an ordinary message on standard output, yet still exits
// with EXIT_MISSING.
int Delete(const char* name) {
  int rc = DeleteInstallSecret(name);
  if (rc == SECRET_OK) {
    printf("%s: deleted\n", name);
  } else if (rc == SECRET_MISSING) {
    printf("%s: was not set\n", name);
  } else {
    fprintf(stderr, "%s: cannot be deleted (code %d)\n", name, rc);
  }
  return ExitFor(rc);
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first because argv[2] is usable only from three arguments on. The name is
  // checked before the command, so the functions below receive only names listed in kNames.
  if (argc < 3 || !KnownName(argv[2])) return Usage();
  const char* cmd = argv[1];
  // Each command demands its exact argument count: "set" without a value, or "check" with an extra
  // word, falls through to the usage text.
  if (strcmp(cmd, "set") == 0 && argc == 4) return Set(argv[2], argv[3]);
  if (strcmp(cmd, "check") == 0 && argc == 3) return Check(argv[2]);
  if (strcmp(cmd, "delete") == 0 && argc == 3) return Delete(argv[2]);
  return Usage();
}
