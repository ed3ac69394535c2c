/*
 * Turns what happened in a round into weighted proposals for the commentator, then settles which
 * waiting candidate gets the voice and which recorded line it uses. The proposal rules only
 * compute a result, and the first one that matches wins, so their order matters; they hand back a
 * probability without drawing it. The two selection functions change the Commentary they are
 * given: one records the lines used for each key, the other discards candidates whose time has
 * come.
 */
#include "quorvane/commentary/choice.hpp"

#include <algorithm>
#include <cmath>

namespace quorvane::commentary {

std::string opening_key(std::uint32_t par) {
  return "debut_par" + std::to_string(std::clamp<std::uint32_t>(par, 3, 5));
}

Proposal score_proposal(std::uint32_t strokes, std::uint32_t par) {
  // Signed arithmetic is needed because 3 strokes on a par 4 must give -1, not a huge unsigned
  // number.
  const auto diff = static_cast<std::int64_t>(strokes) - static_cast<std::int64_t>(par);
  // Tested first, or a hole in one on a par 3 would count as an eagle.
  if (strokes == 1) return {"trou_en_un", 100, 1.0f, {}};
  if (diff <= -2) return {"eagle", 90, 1.0f, {}};
  if (diff >= 2) return {"double_bogey", 38, 0.7f, {}};
  if (diff == -1) return {"birdie", 70, 1.0f, {}};
  if (diff == 0) return {"par", 40, 0.6f, {}};
  return {"bogey", 35, 0.6f, {}};
}

Proposal shot_proposal(const ShotFacts& s) {
  const auto lie = static_cast<Lie>(s.lie);
  switch (s.end) {
    case 1:
      if (s.putt && s.to_cup_start >= 6.0) return {"putt_long_rentre", 80, 1.0f, SfxKind::Applause};
      // The reported shot is missing from strokes, hence the + 1: holing out with strokes 2 on a
      // par 4 makes 3 < 4, so applause without a key.
      if (static_cast<std::int64_t>(s.strokes) + 1 < static_cast<std::int64_t>(s.par)) {
        return {std::nullopt, 0, 1.0f, SfxKind::Applause};
      }
      return {};
    case 2:
      return {"eau", 60, 1.0f, {}};
    case 3:
      return {"hors_limites", 60, 1.0f, {}};
    default:
      break;
  }
  if (s.putt) {
    if (s.to_cup_end < 0.3) return {"putt_rate_de_peu", 55, 1.0f, SfxKind::Ooh};
    return {};
  }
  if (lie == Lie::Bunker) return {"bunker", 50, 0.9f, {}};
  if (s.strokes == 0 && s.par > 3 && s.club <= 4 && s.total >= 220.0 && lie == Lie::Fairway) {
    return {"drive_superbe", 55, 1.0f, {}};
  }
  if (s.strokes == 0 && s.par > 3 && (lie == Lie::Rough || lie == Lie::Woods)) return {"drive_rate", 45, 0.75f, {}};
  if (s.to_cup_end <= 2.5 && s.to_cup_start > 15.0) {
    Proposal p{"approche_pres", 65, 1.0f, {}};
    if (s.to_cup_end < 1.0) p.reaction = SfxKind::Ooh;
    return p;
  }
  // On the green with two strokes left for par: strokes 1 on a par 4 gives 1 + 3 <= 4.
  if (lie == Lie::Green && s.par >= 3 && static_cast<std::int64_t>(s.strokes) + 3 <= static_cast<std::int64_t>(s.par)) {
    return {"green_regulation", 30, 0.5f, {}};
  }
  return {};
}

std::optional<std::size_t> choose_line(Commentary& c, std::string_view key, audio::AudioRng& rng) {
  const auto it = c.by_situation.find(key);
  if (it == c.by_situation.end() || it->second.empty()) return std::nullopt;
  const std::vector<std::size_t>& lines = it->second;
  auto recent_it = c.recent.find(key);
  if (recent_it == c.recent.end()) recent_it = c.recent.emplace(std::string(key), std::vector<std::size_t>{}).first;
  std::vector<std::size_t>& recent = recent_it->second;
  std::vector<std::size_t> choice;
  for (const std::size_t i : lines) {
    if (std::find(recent.begin(), recent.end(), i) == recent.end()) choice.push_back(i);
  }
  if (choice.empty()) choice = lines;
  const float u = rng.next();
  const std::size_t n = choice.size();
  // The product can round up to n when u is close to 1, so the index is capped.
  const std::size_t pos = std::min(n - 1, static_cast<std::size_t>(std::floor(static_cast<float>(n) * u)));
  const std::size_t chosen = choice[pos];
  recent.push_back(chosen);
  // Keeping fewer entries than there are lines leaves one to choose: a single line remembers
  // nothing, two lines alternate.
  const std::size_t keep = std::min<std::size_t>(lines.size() - 1, 2);
  while (recent.size() > keep) recent.erase(recent.begin());
  return chosen;
}

std::optional<Candidate> take_candidate(Commentary& c, double now, bool ball_in_flight) {
  if (now - c.last_start < 6.0 || now < c.quiet_until) return std::nullopt;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < c.candidates.size(); ++i) {
    const Candidate& cand = c.candidates[i];
    if (cand.ready_at > now) continue;
    if (ball_in_flight && cand.priority < 100) continue;
    if (!best || cand.priority >= c.candidates[*best].priority) best = i;
  }
  // Returning before the erase lets ready candidates wait out a ball flight.
  if (!best) return std::nullopt;
  Candidate taken = c.candidates[*best];
  std::erase_if(c.candidates, [now](const Candidate& cand) { return cand.ready_at <= now; });
  return taken;
}

}  // namespace quorvane::commentary
