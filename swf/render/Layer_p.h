#pragma once
// Private to the renderer and its tests: off-screen layers, frame-sized premultiplied BGRA
// buffers drawn like the image, recoloured and filtered over the area drawing touched, then
// blended into what lies below.
#include "SwfFilter.h"
#include "SwfRenderer.h"
#include "SwfTypes.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// A layer's pixels and size; `area` holds every pixel that is not clear.
struct TLayerImage {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  TPixelRect area;
};

// The colour transform through each pixel's straight colour.
void TransformLayer(TLayerImage& layer, const TColorTransform& cx);
// The layer's area into `target` by the blend mode, weighted by the mask (null for none).
// `over` is the image itself rather than another layer: its alpha is not the picture's, so
// alpha and erase, which only cut into a layer, draw nothing there.
void BlendLayer(const TLayerImage& layer, uint32_t* target, const uint8_t* mask, TBlendMode mode, bool overImage);
// The filter applied in place; the area grows by its reach. `scaleX` and `scaleY` are device
// pixels per stage pixel, which filter sizes are given in.
void ApplyFilter(const TFilter& filter, double scaleX, double scaleY, TLayerImage& layer);
// Where the filter can draw, given what the layer holds: the area grown by the filter's reach.
TPixelRect FilterReach(const TFilter& filter, double scaleX, double scaleY, const TPixelRect& area);
// A box blur's radius in device pixels: the box is 2 * radius + 1 pixels wide.
int BlurRadius(double blur, double scale);
