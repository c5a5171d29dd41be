#pragma once
#include "SwfFont.h"

#include <memory>
#include <string>
#include <vector>

// Where text without embedded outlines finds its glyphs: the system's fonts on Windows, a free
// font file elsewhere. A font it gives has glyphs for the codes asked for (those it has), on a
// 1024-unit EM square with advances, ascent and descent.
class TDeviceFontSource {
public:
  virtual ~TDeviceFontSource() = default;
  virtual std::shared_ptr<TFont> Font(const std::string& face, bool bold, bool italic, const std::vector<uint16_t>& codes) = 0;
};

// The font files of the portable source, by the generic names movies use ("_sans", "_serif",
// "_typewriter"); every other face name gets the sans font.
struct TFontFiles {
  std::string sans, sansBold, serif, serifBold, typewriter, typewriterBold;
};

std::shared_ptr<TDeviceFontSource> TrueTypeFontSource(const TFontFiles& files);
void SetDeviceFontSource(std::shared_ptr<TDeviceFontSource> source);
std::shared_ptr<TFont> DeviceFont(const std::string& face, bool bold, bool italic, const std::vector<uint16_t>& codes);
