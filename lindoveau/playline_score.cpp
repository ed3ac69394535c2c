/*
 * Turns a tee and a green of the play-line model into scored lines of play. pair_candidates
 * proposes the direct line and at most one line along a fairway chain; score_line samples each on
 * the surface grid, fills the feature array and weighs it into a first-stage score, and best_line
 * picks between them by cost. competition_lists gathers these scores per tee, and rescore needs
 * them to fill the last feature and replace the score with the second-stage one. The lists must
 * therefore come first and from the same context, as they are looked up by tee index.
 */
#include "lindoveau/playline_score.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "lindoveau/invariant.hpp"
#include "vask/geom.hpp"

namespace lindoveau::playline {

const std::array<double, feature_count> first_stage_weights = {
    0.0,    -0.829, -0.735, 0.513,  -0.32,  -0.308, 2.714, 5.715, -0.306, -2.529,
    2.329,  -3.108, -0.764, -1.089, 1.588,  -4.181, -0.034, -0.393, 0.771, -3.2,
    -0.928, 0.821,  0.352,  0.0,    1.187,  0.0,    0.893, -1.324, -0.142, 0.0};
const std::array<double, feature_count> second_stage_weights = {
    0.0,    0.14,   -0.582, -0.112, -0.272, -0.174, 1.264, -0.43, -0.163, -0.955,
    1.346,  -0.854, -0.564, -0.583, 0.636,  -1.081, 0.049, 0.011, 0.004,  -0.714,
    -0.665, -0.042, 0.1,    0.001,  0.704,  0.0,    0.552, 0.029, 0.09,   -1.183};

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

double dist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point2 sub(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }

// Unsigned angle, 0 to 180. The clamp stops rounding from pushing the cosine past 1, where acos
// gives NaN; the length floor avoids dividing by zero, and a zero vector comes out as 90.
double angle_deg(Point2 a, Point2 b) {
  const double la = std::max(std::hypot(a.x, a.y), 1e-9);
  const double lb = std::max(std::hypot(b.x, b.y), 1e-9);
  const double c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0);
  return std::acos(c) * 180.0 / std::numbers::pi;
}

// |cos| of the angle between a unit axis and a vector (length at least 1e-9).
double abs_cos(Point2 axis, Point2 v) {
  const double lv = std::max(std::hypot(v.x, v.y), 1e-9);
  return std::abs((axis.x * v.x + axis.y * v.y) / lv);
}

double weighted(const std::array<double, feature_count>& f, const std::array<double, feature_count>& w) {
  double s = 0.0;
  for (std::size_t i = 0; i < feature_count; ++i) s += w[i] * f[i];
  return s;
}

struct Sample {
  double s = 0.0;
  std::optional<std::size_t> cell;
};

// Equal steps of at most 3 m, both ends included, until the cap of a million steps: 100 m gives 34
// steps and 35 samples. cum holds the distance walked to each vertex, which locates the segment of
// a sample. Needs at least two points, since pts[k + 1] is read.
std::vector<Sample> resample(const PlayContext& ctx, std::span<const Point2> pts, double length) {
  const double steps = std::max(2.0, std::ceil(length / 3.0));
  const auto n = static_cast<std::size_t>(std::min(steps, 1e6));
  std::vector<double> cum(pts.size(), 0.0);
  for (std::size_t i = 1; i < pts.size(); ++i) cum[i] = cum[i - 1] + dist(pts[i - 1], pts[i]);
  std::vector<Sample> out;
  out.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double s = static_cast<double>(i) * length / static_cast<double>(n);
    std::size_t k = 0;
    while (k + 2 < pts.size() && !(cum[k + 1] >= s)) ++k;
    const double seg = std::max(cum[k + 1] - cum[k], 1e-9);
    const double t = std::clamp((s - cum[k]) / seg, 0.0, 1.0);
    const Point2 p{pts[k].x + t * (pts[k + 1].x - pts[k].x), pts[k].y + t * (pts[k + 1].y - pts[k].y)};
    out.push_back({s, cell_of(ctx, p)});
  }
  return out;
}

}  // namespace

PlayLine score_line(const PlayContext& ctx, std::size_t tee, std::size_t green, std::vector<Point2> points,
                    const FairwayChain* chain) {
  LINDOVEAU_ENSURE(points.size() >= 2, "ligne de jeu de moins de deux points");
  PlayLine line;
  line.tee = tee;
  line.green = green;
  line.from_chain = chain != nullptr;
  if (chain) line.lines = chain->lines;
  auto& f = line.features;
  const auto& tc = ctx.tees[tee];
  const Point2 c = tc.pos;
  const double L = vask::geom::polyline_length(points);
  const std::vector<Sample> samples = resample(ctx, points, L);
  auto flag = [&](const Sample& s) { return s.cell ? ctx.flags.values[*s.cell] : std::uint8_t{0}; };
  // Share of the samples between fractions a and b of the length that pass the test. Samples off
  // the grid stay in the total, although a test made by `has` fails on them.
  auto fraction = [&](double a, double b, auto test) {
    std::size_t in = 0, hit = 0;
    for (const Sample& s : samples) {
      if (!(s.s >= a * L && s.s <= b * L)) continue;
      ++in;
      if (test(s)) ++hit;
    }
    return in == 0 ? 0.0 : static_cast<double>(hit) / static_cast<double>(in);
  };
  auto has = [&](std::uint8_t bit) { return [&, bit](const Sample& s) { return s.cell && (flag(s) & bit) != 0; }; };

  f[0] = 1.0;
  f[1] = L / 100.0;
  // Lengths from 250 m to under 450 m set none of these four classes and so act as the baseline.
  f[2] = L < 120.0 ? 1.0 : 0.0;
  f[3] = (L >= 120.0 && L < 250.0) ? 1.0 : 0.0;
  f[4] = (L >= 450.0 && L < 560.0) ? 1.0 : 0.0;
  f[5] = L >= 560.0 ? 1.0 : 0.0;
  const double fw = fraction(0.2, 0.9, has(cell_fairway));
  f[6] = L < 230.0 ? fw : 0.0;
  f[7] = L >= 230.0 ? fw : 0.0;
  f[8] = fraction(0.0, 0.12, has(cell_fairway));
  f[9] = fraction(0.1, 0.9, [&](const Sample& s) {
    return s.cell && (flag(s) & cell_wood) != 0 && (flag(s) & cell_fairway) == 0;
  });
  f[10] = fraction(0.1, 0.9, has(cell_water));
  // One sample is enough to set either flag. The end margins leave out what stands close to the
  // tee or the target green.
  for (const Sample& s : samples) {
    if (s.s > 15.0 && s.s < L - 25.0 && s.cell) {
      const std::uint16_t gv = ctx.green_grid[*s.cell];
      if (gv != no_green && gv != green) f[11] = 1.0;
    }
    if (s.s > 10.0 && s.s < L - 10.0 && s.cell && (flag(s) & cell_building) != 0) f[12] = 1.0;
  }
  f[13] = fraction(0.0, 1.0, [&](const Sample& s) { return !s.cell || (flag(s) & cell_golf) == 0; });
  const Point2 first_leg = sub(points.size() > 1 ? points[1] : points[0], c);
  // Weight given to the tee's axis: 0 up to elongation 1.3, 1 from 2.5, and 0.5 at 1.9. It also
  // scales the misalignment in f[15], so the axis of a nearly square tee hardly counts.
  const double et = tc.axis ? std::clamp((tc.elongation - 1.3) / 1.2, 0.0, 1.0) : 0.0;
  f[14] = et;
  f[15] = tc.axis ? (1.0 - abs_cos(*tc.axis, first_leg)) * et : 0.0;
  // Bends add up without sign: 30 degrees left and then 30 right make 60, not 0.
  double turning = 0.0;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    turning += angle_deg(sub(points[i], points[i - 1]), sub(points[i + 1], points[i]));
  }
  f[16] = turning / 90.0;
  f[17] = chain ? 1.0 : 0.0;
  f[18] = chain && points.size() > 1 ? dist(c, points[1]) / 100.0 : 0.0;
  f[19] = chain ? chain->gap / 100.0 : 0.0;
  double other = inf;
  const auto& greens = ctx.features->greens;
  for (std::size_t g = 0; g < greens.size(); ++g) {
    if (g == green) continue;
    other = std::fmin(other, distance_to_area(greens[g], c));
  }
  // With no other green the distance is still infinite, and the cap turns it into 4.
  f[20] = std::min(400.0, other) / 100.0;

  const double first_len = std::hypot(first_leg.x, first_leg.y);
  const double dl = std::max(first_len, 1e-9);
  const Point2 d{first_leg.x / dl, first_leg.y / dl};
  // Looks for tees ahead no farther than the first leg runs, as the direction d holds only there.
  // For L = 400 and a first leg of 150 the reach is min(180, 200, 150) = 150.
  const double reach = std::min({0.45 * L, 200.0, first_len});
  std::size_t ahead = 0, behind = 0;
  for (std::size_t j = 0; j < ctx.mapped_tee_count; ++j) {
    if (j == tee) continue;
    const auto& o = ctx.tees[j];
    // Leaves out tees whose axis is more than about 32 degrees off the first leg, whichever way it
    // points. Tees without an axis stay in. The corridor below widens with distance: 8 m plus 5 %,
    // so 13 m at 100 m.
    if (o.axis && std::abs(o.axis->x * d.x + o.axis->y * d.y) < 0.85) continue;
    const Point2 v = sub(o.pos, c);
    const double along = v.x * d.x + v.y * d.y;
    const double across = std::abs(d.x * v.y - d.y * v.x);
    if (along >= 15.0 && along <= reach && across <= 0.05 * along + 8.0) ++ahead;
    if (along >= -120.0 && along < -15.0 && across <= -0.05 * along + 8.0) ++behind;
  }
  f[21] = static_cast<double>(std::min<std::size_t>(4, ahead));
  f[22] = static_cast<double>(std::min<std::size_t>(4, behind));
  if (const auto cell = cell_of(ctx, c)) f[23] = (ctx.flags.values[*cell] & cell_fairway) != 0 ? 1.0 : 0.0;
  f[24] = fraction(0.15, 0.85, has(cell_bunker));

  const Point2 last = points.back();
  const Point2 back = sub(points[points.size() >= 2 ? points.size() - 2 : 0], last);
  bool aligned = false;
  double alignment = 0.0;
  // Compares the way back from the green with the start of each nearby chain that has no tees
  // there. The smallest angle wins, as a share of 180 degrees: 0 means the line arrives along such
  // a chain. Without one, both features stay 0.
  for (const FairwayChain& ch : ctx.chains[green]) {
    if (!(ch.gap <= 40.0) || ch.tees_near_start != 0) continue;
    if (!aligned) {
      aligned = true;
      alignment = 1.0;
    }
    const double a = angle_deg(back, sub(ch.points[1], last)) / 180.0;
    if (!std::isnan(a) && a < alignment) alignment = a;
  }
  f[25] = aligned ? 1.0 : 0.0;
  f[26] = alignment;
  if (const auto& ax = ctx.green_axes[green]; ax && ax->elongation >= 1.3) {
    f[27] = (1.0 - abs_cos(ax->direction, back)) * std::clamp((ax->elongation - 1.3) / 1.2, 0.0, 1.0);
  }
  f[28] = chain ? static_cast<double>(std::min<std::size_t>(3, chain->tees_near_start)) : 0.0;
  // Depends on the tee's other greens, so rescore fills it in.
  f[29] = 0.0;
  line.points = std::move(points);
  line.score = weighted(f, first_stage_weights);
  line.cost = -line.score;
  return line;
}

std::vector<PlayLine> pair_candidates(const PlayContext& ctx, std::size_t tee, std::size_t green) {
  const Point2 c = ctx.tees[tee].pos;
  const Point2 z = ctx.green_centres[green];
  const double cz = dist(c, z);
  // Written as a negation so that a NaN distance is rejected too.
  if (!(cz >= 50.0 && cz <= 640.0)) return {};
  std::vector<PlayLine> out;
  out.push_back(score_line(ctx, tee, green, {c, z}, nullptr));
  std::optional<PlayLine> best_chain;
  double best_key = 0.0;
  for (const FairwayChain& chain : ctx.chains[green]) {
    const auto& pts = chain.points;
    std::optional<std::size_t> entry;
    // Searches from the far end of the chain back towards the green for the first usable joining
    // point: within 330 m of the tee, over 20 m nearer the green than the tee is, and entered with
    // a turn of at most 70 degrees. Within 25 m of the tee the turn is not checked, because that
    // point is left out of the path.
    for (std::size_t k = pts.size() - 1; k >= 1; --k) {
      const Point2 w = pts[k];
      const double wc = dist(w, c);
      if (!(wc <= 330.0 && dist(w, z) < cz - 20.0)) continue;
      if (wc < 25.0 || angle_deg(sub(w, c), sub(pts[k - 1], w)) <= 70.0) {
        entry = k;
        break;
      }
    }
    if (!entry) continue;
    std::vector<Point2> path{c};
    for (std::size_t k = *entry; k >= 1; --k) {
      if (!(dist(pts[k], c) < 25.0)) path.push_back(pts[k]);
    }
    path.push_back(z);
    path = simplify(path, 8.0);
    const double len = vask::geom::polyline_length(path);
    // Fewer than three points means simplification flattened the path into the direct line, which
    // is already a candidate.
    if (path.size() < 3 || !(len >= 50.0 && len <= 640.0)) continue;
    PlayLine line = score_line(ctx, tee, green, std::move(path), &chain);
    // Chains compete on fairway share less a penalty for bends, not on the score. As f[7] is 0
    // below 230 m, bends alone decide between shorter lines. A tie keeps the earlier chain.
    const double key = line.features[7] - 0.3 * line.features[16];
    if (!best_chain || key > best_key) {
      best_key = key;
      best_chain = std::move(line);
    }
  }
  if (best_chain) out.push_back(std::move(*best_chain));
  return out;
}

std::optional<PlayLine> best_line(const PlayContext& ctx, std::size_t tee, std::size_t green) {
  std::vector<PlayLine> cands = pair_candidates(ctx, tee, green);
  if (cands.empty()) return std::nullopt;
  // Index 0 is the direct line, which stands unless the chain line costs less.
  std::size_t best = 0;
  for (std::size_t i = 1; i < cands.size(); ++i) {
    if (routing::total_less(cands[i].cost, cands[best].cost)) best = i;
  }
  return std::move(cands[best]);
}

std::optional<std::pair<std::size_t, double>> best_score(const PlayContext& ctx, std::size_t tee,
                                                         std::size_t green) {
  const auto line = best_line(ctx, tee, green);
  if (!line) return std::nullopt;
  return std::pair{green, line->score};
}

// Expects a line that still carries its first-stage score, because the lists hold first-stage
// scores; a second call would compare unlike values.
PlayLine rescore(PlayLine line, const Competition& competition) {
  double b = -inf;
  bool any = false;
  if (line.tee < competition.size()) {
    for (const auto& [g, s] : competition[line.tee]) {
      if (g == line.green || std::isnan(s)) continue;
      if (!any || s > b) b = s;
      any = true;
    }
  }
  // Lead of the tee's best other green over this one. With 3.5 elsewhere and 2 here it is 1.5,
  // which the second stage turns into 1.5 × -1.183 = -1.77. A tee with no other green gets -6,
  // which raises the score.
  line.features[29] = std::isfinite(b) ? std::clamp(b - line.score, -6.0, 6.0) : -6.0;
  line.score = weighted(line.features, second_stage_weights);
  line.cost = -line.score;
  return line;
}

// One list per tee of the context, synthetic ones included, and an empty list where no green is in
// range. Tees added later have no entry.
Competition competition_lists(const PlayContext& ctx, std::span<const std::size_t> green_list) {
  Competition out(ctx.tees.size());
  for (std::size_t t = 0; t < ctx.tees.size(); ++t) {
    for (std::size_t g : green_list) {
      if (auto s = best_score(ctx, t, g)) out[t].push_back(*s);
    }
  }
  return out;
}

std::optional<PlayLine> pair_candidate(const PlayContext& ctx, const Competition& competition, std::size_t tee,
                                       std::size_t green) {
  auto line = best_line(ctx, tee, green);
  if (!line) return std::nullopt;
  return rescore(std::move(*line), competition);
}

}  // namespace lindoveau::playline
