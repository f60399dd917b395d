#pragma once
// The bitness a program file is built for, read from its PE header: what
// decides which processes can load it, whatever its name says.
#include <string>

enum class PeBits { kNoFile, kNotAProgram, k32, k64 };

PeBits ReadPeBits(const std::wstring &path);

// 32 or 64; 0 for kNoFile and kNotAProgram.
int BitsOf(PeBits bits);
