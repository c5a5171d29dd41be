/*
 * Turns a text tag into one shape built from glyphs of the given fonts.
 */
#pragma once
#include "SwfFont.h"
#include "SwfReader.h"
#include "SwfShape.h"

#include <cstdint>

bool IsTextTag(uint16_t tagCode);
TShape DecodeText(uint16_t tagCode, TSwfReader& body, const TFontTable& fonts);
void AppendGlyph(TShape& text, const TShape& glyph, const TSwfMatrix& toText, TRgba color);
