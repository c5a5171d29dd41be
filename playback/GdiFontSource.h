#pragma once
// Device text of movies drawn with the system's fonts: glyph outlines from GDI.
#include "SwfDeviceFont.h"

#include <memory>

std::shared_ptr<TDeviceFontSource> GdiFontSource();
