#pragma once
#include <cstdio>
#include <string>

// How a file is opened for writing. Exclusive: no other writer while it is open; CreateNew: fails
// with EEXIST when the file is already there.
enum class TWriteMode { Replace, Append, ReplaceExclusive, CreateNew };

std::FILE* OpenForWriting(const std::string& fileName, TWriteMode mode);
