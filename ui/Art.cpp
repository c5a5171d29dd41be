/*
 * Picks one of three steps for a density and takes both the pixel size and the resource id from
 * it, so sizes computed by ArtSize follow the drawing LoadArt picks.
 */
#include "Art.h"

#include <iterator>

namespace {

struct TArtStep {
  UINT dpi;
  int percent;
  int idOffset;
};

// Largest first.
constexpr TArtStep kSteps[] = {{192, 200, kArtAt200}, {144, 150, kArtAt150}, {0, 100, 0}};

const TArtStep& StepFor(UINT dpi) {
  // The first match wins, so the order matters: 120 DPI falls through to 100 %, 168 DPI takes 150
  // %.
  for (const TArtStep& step : kSteps)
    if (dpi >= step.dpi) return step;
  return kSteps[std::size(kSteps) - 1];
}

}  // namespace

int ArtSize(int designed, UINT dpi) { return designed * StepFor(dpi).percent / 100; }

// The bitmap is not a shared one, so the caller has to delete it; null when the resource is
// missing.
HBITMAP LoadArt(int id, UINT dpi) {
  return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id + StepFor(dpi).idOffset),
                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
