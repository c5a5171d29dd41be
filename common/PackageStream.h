/*
 * Converts bytes between plain form and one complete zlib stream.
 */
#pragma once
#include "ByteStream.h"

#include <cstdint>

uint64_t CompressFileToStream(TByteSource& source, TByteSink& target);
void DecompressStreamToFile(TByteSource& source, TByteSink& target);
