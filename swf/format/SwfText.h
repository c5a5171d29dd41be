#pragma once
#include "SwfFont.h"
#include "SwfReader.h"
#include "SwfShape.h"

#include <cstdint>

bool IsTextTag(uint16_t tagCode);
#include <string>

// A static text's outlines; `characters` receives its characters, '\n' where a record starts a
// new line.
TShape DecodeText(uint16_t tagCode, TSwfReader& body, const TFontTable& fonts, std::u16string& characters);
// Adds a glyph, mapped into the text and filled with the colour, to the text's last layer.
void AppendGlyph(TShape& text, const TShape& glyph, const TSwfMatrix& toText, TRgba color);
