/*
 * Gives the tests their corpus paths, whole-file reads and temporary file names, and decodes a
 * complete in-memory stream into one sample list.
 */
#include "Mp3TestData.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mp3test {

std::string CorpusPath(const std::string& name) {
  const char* shared = std::getenv("QUILLORA_SHARED");
  return std::string(shared ? shared : "../../shared") + "/corpus/mp3/" + name;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempName(const std::string& name) {
  const char* candidates[] = {std::getenv("TEMP"), std::getenv("TMPDIR")};
  for (const char* folder : candidates)
    if (folder && *folder) return std::string(folder) + "/" + name;
  return "/tmp/" + name;
}

TDecoded DecodeAll(const std::vector<uint8_t>& bytes) {
  mp3::TMemoryInput input(bytes);
  mp3::TDecoder decoder(input);
  TDecoded out;
  mp3::TPcmBlock block;
  while (decoder.Decode(block)) {
    // Format fields come from the first block only; blockChannels records later changes. count is
    // per channel, hence the multiplication when samples are appended.
    if (out.channels == 0) {
      out.channels = block.channels;
      out.sampleRate = block.sampleRate;
    }
    out.blockChannels.push_back(block.channels);
    out.samples.insert(out.samples.end(), block.samples, block.samples + block.count * block.channels);
  }
  return out;
}

}  // namespace mp3test
