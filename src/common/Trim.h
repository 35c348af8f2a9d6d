// Blank-and-tab trims of a terminated text, in place (the soft PIN pad and the configuration
// tool trim their setting values with AllTrim). TrimSpaces and TrimLine trim other sets.
#pragma once

void LeftTrim(char* text);
// Returns the last character kept, or '\0' when nothing is left.
char RightTrim(char* text);
void AllTrim(char* text);
