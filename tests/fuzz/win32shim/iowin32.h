// minizip's Win32 file functions, for the native fuzz build of the zip layer: its stdio ones.
#pragma once
#include "ioapi.h"
inline void fill_win32_filefunc64A(zlib_filefunc64_def* io) { fill_fopen64_filefunc(io); }
