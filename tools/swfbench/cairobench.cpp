// cairobench: our rasterizer and painter against cairo on the same flattened paths.
// For each corpus movie every shape of its dictionary is flattened once under the stage
// matrix at 1920x1080 (High quality); then both fill the same lines with the same solid and
// gradient paints: ours through the coverage sweep and the layer buffer, cairo through
// cairo_fill with a matching pattern. Bitmap fills are left out of both. Process CPU time,
// median of 5; prints figures only.
#include "FlatShape_p.h"
#include "Paint_p.h"
#include "SwfRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// Gathers the fills and stroke outlines of a movie into one list that both drawers walk, so paint
// order and styles are the same for each. Chain turns the same lines into contours for cairo
// before the clock starts. Each movie is first drawn once by both over white and compared pixel by
// pixel, then MedianMs times repeated draws. The list only points into the flattened shapes, the
// movie and the stroke styles, so these must stay alive and unmoved until the last draw.
constexpr int kWidth = 1920, kHeight = 1080, kRepeats = 5;

// Owns nothing. The style is null only while Fills is still collecting; endsLayer marks the last
// entry of a shape layer, where DrawOurs composites.
struct TFill {
  const std::vector<TSegment>* lines;
  const TFillStyle* style;
  bool nonZero;
  bool endsLayer;
};

// Every fill and stroke outline, in paint order, of the shapes that have something to fill.
std::vector<TFill> Fills(const std::vector<TFlatShape>& flats, const std::vector<const TShape*>& shapes,
                         std::vector<TFillStyle>& strokeStyles) {
  std::vector<TFill> fills;
  for (size_t s = 0; s < shapes.size(); ++s) {
    for (size_t l = 0; l < shapes[s]->layers.size(); ++l) {
      const TShapeLayer& layer = shapes[s]->layers[l];
      const TFlatLayer& flat = flats[s].layers[l];
      // Slot 0 is passed over because the flattened fills count from 1 and the styles from 0:
      // flat.fills[1] is painted with layer.fills[0].
      for (size_t f = 1; f < flat.fills.size(); ++f)
        if (!flat.fills[f].empty() && layer.fills[f - 1].kind != TFillKind::Bitmap)
          fills.push_back({&flat.fills[f], &layer.fills[f - 1], shapes[s]->nonZero, false});
      for (size_t j = 1; j < flat.strokes.size(); ++j) {
        if (flat.strokes[j].empty()) continue;
        strokeStyles.push_back({});
        strokeStyles.back().color = layer.lines[j - 1].color;
        // The null style holds the place until strokeStyles has stopped growing, since a push_back
        // can move its elements. Outlines use the nonzero rule whatever the shape says, as
        // even-odd would leave holes where an outline overlaps itself.
        fills.push_back({&flat.strokes[j], nullptr, true, false});
      }
      // A layer that added nothing only marks the previous entry again, which is already marked.
      if (!fills.empty()) fills.back().endsLayer = true;
    }
  }
  size_t k = 0;  // stroke styles were appended in order; their addresses are stable now
  // Null styles are met in the order in which their colours were appended, so a running index
  // pairs them. This needs strokeStyles to be empty on entry.
  for (TFill& f : fills)
    if (!f.style) f.style = &strokeStyles[k++];
  return fills;
}

void DrawOurs(const std::vector<TFill>& fills, const TSwfMatrix& stage, TRasterizer& raster, TLayerBuffer& layer,
              std::vector<uint32_t>& pixels) {
  TPaint paint;
  const TQualityParams& quality = QualityParams(1);
  layer.Target(pixels.data(), nullptr, false);
  for (const TFill& f : fills) {
    // When no paint can be made, no lines go into the rasterizer, so none are left over for the
    // next sweep.
    if (MakePaint(*f.style, stage, TColorTransform(), paint)) {
      for (const TSegment& s : *f.lines) raster.Line(s.p0, s.p1);
      raster.Sweep(f.nonZero, quality, [&](int y, int x, int n, const uint8_t* c, bool full) { layer.AddSpan(y, x, n, c, full, paint); });
    }
    // Stands outside the paint test, so that a layer whose last fill was skipped is still
    // composited before the next one begins.
    if (f.endsLayer) layer.Composite();
  }
}

// The caller owns the returned pattern and must destroy it. Null means a gradient without stops or
// with a matrix that cannot be inverted, and DrawCairo skips that fill.
cairo_pattern_t* CairoPattern(const TFillStyle& fill, const TSwfMatrix& stage) {
  if (fill.kind == TFillKind::Solid)
    return cairo_pattern_create_rgba(fill.color.r / 255.0, fill.color.g / 255.0, fill.color.b / 255.0, fill.color.a / 255.0);
  TSwfMatrix inverse;
  if (fill.stops.empty() || !(stage * fill.matrix).Invert(inverse)) return nullptr;
  // Pixman works in 16.16 fixed point: the gradient square is taken as -1..1, not in twips.
  cairo_pattern_t* p = fill.kind == TFillKind::Linear
                           ? cairo_pattern_create_linear(-1, 0, 1, 0)
                           : cairo_pattern_create_radial(fill.kind == TFillKind::Focal ? fill.focalPoint : 0, 0, 0, 0, 0, 1);
  for (const TGradientStop& s : fill.stops)
    cairo_pattern_add_color_stop_rgba(p, s.ratio / 255.0, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0, s.color.a / 255.0);
  constexpr cairo_extend_t kExtend[] = {CAIRO_EXTEND_PAD, CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_REPEAT};
  // Spread values above 2 are held at the last entry, so 3 repeats like 2 instead of reading past
  // the table.
  cairo_pattern_set_extend(p, kExtend[std::min<int>(fill.spread, 2)]);
  cairo_matrix_t m;
  constexpr double k = 1 / 16384.0;
  // Cairo's pattern matrix leads from the surface to the pattern, hence the inverse. All six
  // numbers are scaled, the offsets too, so a gradient coordinate of 8192 lands at 0.5.
  cairo_matrix_init(&m, inverse.a * k, inverse.b * k, inverse.c * k, inverse.d * k, inverse.tx * k, inverse.ty * k);
  cairo_pattern_set_matrix(p, &m);
  return p;
}

// Cairo takes contours: the lines of a fill are chained end to start once, before timing.
using TContours = std::vector<std::vector<TPointF>>;

// Links a line to one that starts exactly where it ends, with no tolerance. Lines A-B, B-C and C-A
// give the contour A, B, C, A. Every line is used once, and each contour has at least two points,
// so DrawCairo can read contour[0].
TContours Chain(const std::vector<TSegment>& lines) {
  std::multimap<std::pair<double, double>, size_t> starts;
  for (size_t i = 0; i < lines.size(); ++i) starts.insert({{lines[i].p0.x, lines[i].p0.y}, i});
  std::vector<bool> used(lines.size());
  TContours contours;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (used[i]) continue;
    std::vector<TPointF> contour{lines[i].p0};
    // When no unused line starts at the end point, k stays on a line already used and the loop
    // ends.
    for (size_t k = i; !used[k];) {
      used[k] = true;
      contour.push_back(lines[k].p1);
      auto [from, to] = starts.equal_range({lines[k].p1.x, lines[k].p1.y});
      // Several lines may start at one point; the first unused one is taken and the others wait
      // for later contours.
      for (auto it = from; it != to; ++it)
        if (!used[it->second]) {
          k = it->second;
          break;
        }
    }
    contours.push_back(std::move(contour));
  }
  return contours;
}

// contours[i] must have been chained from fills[i].lines, as the two lists are matched by index
// alone.
void DrawCairo(const std::vector<TFill>& fills, const std::vector<TContours>& contours, const TSwfMatrix& stage, cairo_t* cr) {
  for (size_t i = 0; i < fills.size(); ++i) {
    cairo_pattern_t* pattern = CairoPattern(*fills[i].style, stage);
    if (!pattern) continue;
    cairo_new_path(cr);
    for (const auto& contour : contours[i]) {
      cairo_move_to(cr, contour[0].x, contour[0].y);
      for (size_t k = 1; k < contour.size(); ++k) cairo_line_to(cr, contour[k].x, contour[k].y);
      // Joins the last point to the first, so a chain that broke off is filled as a closed area.
      cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, fills[i].nonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    // Drops only our reference; the context holds its own until another source is set.
    cairo_pattern_destroy(pattern);
  }
}

template <typename F>
double MedianMs(F&& draw) {
  std::vector<double> runs;
  for (int r = 0; r < kRepeats; ++r) {
    std::clock_t start = std::clock();
    draw();
    runs.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
  }
  // With five runs the third smallest counts, so one or two disturbed runs do not shift the
  // figure.
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = argc > 1 ? argv[1] : "../shared/corpus/swf";
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (std::filesystem::exists(entry.path() / "movie.swf")) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  TRasterizer raster;
  raster.Reset(kWidth, kHeight);
  TLayerBuffer layer;
  layer.Reset(kWidth, kHeight);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  double oursTotal = 0, cairoTotal = 0;
  std::vector<double> ratios;
  std::printf("%-48s %8s %10s %10s %7s %9s  (CPU ms, %dx%d, median of %d; pixels differing by more than 8)\n", "case", "lines", "ours", "cairo", "ratio",
              "differ", kWidth, kHeight, kRepeats);
  for (const auto& folder : cases) {
    TSwfMovie movie;
    try {
      movie = LoadMovie((folder / "movie.swf").string());
    } catch (const std::exception&) {
      // A movie that cannot be read gets no row and no share in the totals.
      continue;
    }
    TRenderOptions options;
    options.width = kWidth;
    options.height = kHeight;
    TSwfMatrix stage = StageMatrix(movie.header.frameRect, options);
    std::vector<const TShape*> shapes;
    for (const auto& [id, character] : movie.dictionary)
      if (character.shape) shapes.push_back(character.shape.get());
    // Sized once, before Fills takes addresses inside it; growing it later would leave those
    // pointers dangling.
    std::vector<TFlatShape> flats(shapes.size());
    size_t lines = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
      FlattenShape(*shapes[i], stage, QualityParams(1).flatness, flats[i]);
      lines += flats[i].segments;
    }
    std::vector<TFillStyle> strokeStyles;
    std::vector<TFill> fills = Fills(flats, shapes, strokeStyles);
    if (fills.empty()) continue;
    std::vector<TContours> contours;
    for (const TFill& f : fills) contours.push_back(Chain(*f.lines));
    // Once on white for both, to see that they drew the same: pixels differing by more than 8.
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    DrawOurs(fills, stage, raster, layer, pixels);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The surface is shared by all cases, so this also wipes the previous movie's picture.
    cairo_paint(cr);
    DrawCairo(fills, contours, stage, cr);
    // Cairo requires a flush before its pixels are read directly, or pending drawing could be
    // missed.
    cairo_surface_flush(surface);
    const uint8_t* theirPixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Cairo chooses the row length, so its rows are found by stride, ours by width.
        uint32_t a = pixels[size_t(y) * kWidth + size_t(x)], b = *reinterpret_cast<const uint32_t*>(theirPixels + size_t(y) * size_t(stride) + size_t(x) * 4);
        for (int k = 0; k < 32; k += 8) {
          // A difference of 8 passes and 9 counts; the break counts a pixel once however many
          // channels differ.
          if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > 8) {
            ++differing;
            break;
          }
        }
      }
    }
    // The timed runs paint over what the earlier ones left, so clearing is in neither figure.
    double ours = MedianMs([&] { DrawOurs(fills, stage, raster, layer, pixels); });
    double theirs = MedianMs([&] { DrawCairo(fills, contours, stage, cr); cairo_surface_flush(surface); });
    // An error sticks to a cairo context and turns later calls into no-ops, so one look after all
    // the draws is enough; the time printed with it then means little.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) std::printf("cairo: %s\n", cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    oursTotal += ours;
    cairoTotal += theirs;
    // A time of 0 from a coarse clock would give a useless ratio, so that case counts in the
    // totals only.
    if (theirs > 0 && ours > 0) ratios.push_back(ours / theirs);
    std::printf("%-48s %8zu %10.2f %10.2f %7.2f %8.2f%%\n", folder.filename().string().c_str(), lines, ours, theirs, theirs > 0 ? ours / theirs : 0.0,
                100.0 * double(differing) / (double(kWidth) * kHeight));
  }
  // Ratios weigh each case alike, while the totals follow the slow ones: 1 against 2 ms and 30
  // against 10 ms give ratios 0.5 and 3, but 31 / 12 = 2.58 overall.
  std::sort(ratios.begin(), ratios.end());
  std::printf("total ours %.1f ms, cairo %.1f ms: ours takes %.2f times cairo's time; median ratio per case %.2f over %zu cases\n",
              oursTotal, cairoTotal, cairoTotal > 0 ? oursTotal / cairoTotal : 0.0, ratios.empty() ? 0.0 : ratios[ratios.size() / 2],
              ratios.size());
  cairo_surface_destroy(surface);
  return 0;
}
