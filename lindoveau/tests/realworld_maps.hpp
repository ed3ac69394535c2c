// The real golf maps kept beside the source tree (see realworld.hpp), read
// from their compact transcriptions into OSM answers as an Overpass
// instance gives them. Ways given by their geometry only get node ids of
// their own (a closed ring closes on its first node); a way given by its
// centre only becomes a tagged node.
//
// - mh/part*.txt: "W id k=v|k=v" then lines of "a,b" pairs (lat = "51.0" a,
//   lon = "-0.2" b); "N id a,b k=v|…" for tagged nodes.
// - bokskogen/bokskogen.txt: the same with lat = "55.5" a, lon = "13.2" b,
//   and "C id k=v|… a,b" for a way known by its centre.
// - tokatee/tokatee.txt: "P id|+ code b,a" nodes and "F <n|w|r>id <A|L|ML>
//   tags pairs" features (lon = "-122." b, lat = "44." a; polygon rings and
//   line parts split by " | "; tags as a JSON object or a short code).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "lindoveau/tests/realworld.hpp"

namespace lindoveau::testing {

class OsmAnswer {
public:
  using Tags = std::vector<std::pair<std::string, std::string>>;
  using LatLonPair = std::pair<double, double>;

  std::int64_t node(LatLonPair p, const Tags& tags = {}, std::optional<std::int64_t> id = std::nullopt) {
    const std::int64_t n = id.value_or(next_id_++);
    json::Object e{{"type", "node"}, {"id", n}, {"lat", p.first}, {"lon", p.second}};
    if (!tags.empty()) e.emplace_back("tags", object(tags));
    elements_.emplace_back(std::move(e));
    return n;
  }
  // A way through the points; a ring whose last point repeats its first
  // closes on its first node.
  void way(std::int64_t id, const std::vector<LatLonPair>& points, const Tags& tags) {
    json::Array nodes;
    std::int64_t first = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool closing = i + 1 == points.size() && i >= 3 && points[i] == points.front();
      const std::int64_t n = closing ? first : node(points[i]);
      if (i == 0) first = n;
      nodes.emplace_back(n);
    }
    json::Object e{{"type", "way"}, {"id", id}, {"nodes", json::Value(std::move(nodes))}};
    if (!tags.empty()) e.emplace_back("tags", object(tags));
    elements_.emplace_back(std::move(e));
  }
  // A multipolygon of closed rings, the first outer.
  void multipolygon(std::int64_t id, const std::vector<std::vector<LatLonPair>>& rings, const Tags& tags) {
    json::Array members;
    for (std::size_t k = 0; k < rings.size(); ++k) {
      const std::int64_t w = next_id_++;
      way(w, rings[k], {});
      members.emplace_back(json::Object{{"type", "way"}, {"ref", w}, {"role", k == 0 ? "outer" : "inner"}});
    }
    Tags all = tags;
    if (std::none_of(all.begin(), all.end(), [](const auto& kv) { return kv.first == "type"; })) {
      all.emplace_back("type", "multipolygon");
    }
    elements_.emplace_back(json::Object{{"type", "relation"}, {"id", id}, {"members", json::Value(std::move(members))},
                                        {"tags", object(all)}});
  }
  std::string text() const { return json::write_compact(json::Value(json::Object{{"elements", json::Value(elements_)}})); }

private:
  static json::Value object(const Tags& tags) {
    json::Object o;
    for (const auto& [k, v] : tags) o.emplace_back(k, v);
    return json::Value(std::move(o));
  }
  json::Array elements_;
  std::int64_t next_id_ = 9'000'000'000'000'000;
};

inline std::vector<std::string> split_on(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(sep, at)) != std::string::npos; at = next + sep.size()) {
    out.push_back(text.substr(at, next - at));
  }
  out.push_back(text.substr(at));
  return out;
}

// "k=v|k=v" (a value may hold "=").
inline OsmAnswer::Tags bar_tags(const std::string& text) {
  OsmAnswer::Tags tags;
  for (const std::string& kv : split_on(text, "|")) {
    const std::size_t eq = kv.find('=');
    if (eq != std::string::npos) tags.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
  }
  return tags;
}

// One "x,y" pair with its two decimal prefixes, as (lat, lon).
inline OsmAnswer::LatLonPair pair_of(const std::string& token, const std::string& first_prefix,
                                     const std::string& second_prefix, bool lat_first) {
  const std::size_t comma = token.find(',');
  const double a = std::stod(first_prefix + token.substr(0, comma));
  const double b = std::stod(second_prefix + token.substr(comma + 1));
  return lat_first ? OsmAnswer::LatLonPair{a, b} : OsmAnswer::LatLonPair{b, a};
}

inline std::vector<OsmAnswer::LatLonPair> pairs_of(const std::string& text, const std::string& p1, const std::string& p2,
                                                   bool lat_first) {
  std::vector<OsmAnswer::LatLonPair> out;
  std::istringstream in(text);
  for (std::string token; in >> token;) out.push_back(pair_of(token, p1, p2, lat_first));
  return out;
}

// The "W"/"N"/"C" transcriptions (mh, bokskogen); none when a file is absent.
inline std::optional<std::string> read_way_transcription(const std::vector<std::string>& files,
                                                         const std::string& lat_prefix,
                                                         const std::string& lon_prefix) {
  OsmAnswer answer;
  for (const std::string& file : files) {
    const auto text = read_realworld(file);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::optional<std::pair<std::int64_t, OsmAnswer::Tags>> open_way;
    std::vector<OsmAnswer::LatLonPair> points;
    const auto flush = [&] {
      if (open_way) answer.way(open_way->first, points, open_way->second);
      open_way.reset();
      points.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line.starts_with("W ")) {
        flush();
        const std::size_t sp = line.find(' ', 2);
        open_way.emplace(std::stoll(line.substr(2, sp - 2)), bar_tags(sp == std::string::npos ? "" : line.substr(sp + 1)));
      } else if (line.starts_with("N ") || line.starts_with("C ")) {
        flush();
        // "N id pair tags" or "C id tags pair".
        const auto parts = split_on(line, " ");
        const bool centre = line[0] == 'C';
        const std::string& pair = centre ? parts.back() : parts[2];
        std::string tags = centre ? parts[2] : parts[3];
        for (std::size_t k = centre ? 3 : 4; k + (centre ? 1 : 0) < parts.size(); ++k) tags += " " + parts[k];
        const auto p = pair_of(pair, lat_prefix, lon_prefix, true);
        answer.node(p, bar_tags(tags), centre ? std::nullopt : std::optional(std::stoll(parts[1])));
      } else {
        const auto more = pairs_of(line, lat_prefix, lon_prefix, true);
        points.insert(points.end(), more.begin(), more.end());
      }
    }
    flush();
  }
  return answer.text();
}

inline std::optional<std::string> mannings_heath_answer() {
  return read_way_transcription({"golf/mh/part1.txt", "golf/mh/part2.txt", "golf/mh/part3.txt", "golf/mh/part4.txt",
                                 "golf/mh/part5.txt"},
                                "51.0", "-0.2");
}

inline std::optional<std::string> bokskogen_answer() {
  return read_way_transcription({"golf/bokskogen/bokskogen.txt"}, "55.5", "13.2");
}

// The short tag codes of the Tokatee transcription.
inline OsmAnswer::Tags tokatee_code(const std::string& code) {
  const auto f = split_on(code, ":");
  const auto with_ref = [&](OsmAnswer::Tags tags) {
    if (f.size() > 1) tags.emplace_back("ref", f[1]);
    return tags;
  };
  if (f[0] == "pin") return {{"golf", "pin"}};
  if (f[0] == "te" || f[0] == "td") return {{"natural", "tree"}};
  if (f[0] == "B" || f[0] == "BM" || f[0] == "BA" || f[0] == "BX") return {{"building", "yes"}};
  if (f[0] == "DW") return {{"highway", "service"}, {"service", "driveway"}};
  if (f[0] == "CP") return {{"golf", "cartpath"}, {"highway", "service"}};
  if (f[0] == "T") return with_ref({{"golf", "tee"}});
  if (f[0] == "G") return with_ref({{"golf", "green"}});
  if (f[0] == "FW") return with_ref({{"golf", "fairway"}});
  if (f[0] == "K") return with_ref({{"golf", "bunker"}});
  if (f[0] == "H" && f.size() == 10) {
    return {{"golf", "hole"},          {"ref", f[1]},
            {"par", f[2]},             {"handicap", f[3]},
            {"handicap:men", f[4]},    {"handicap:women", f[5]},
            {"dist:black", f[6] + " yd"}, {"dist:blue", f[7] + " yd"},
            {"dist:white", f[8] + " yd"}, {"dist:yellow", f[9] + " yd"}};
  }
  return {};
}

inline OsmAnswer::Tags tokatee_tags(const std::string& text) {
  if (!text.starts_with('{')) return tokatee_code(text);
  OsmAnswer::Tags tags;
  const auto v = json::parse(text);
  if (!v || !v->is_object()) return tags;
  for (const auto& m : v->as_object()) {
    if (m.value.is_string()) tags.emplace_back(m.key, m.value.as_string());
  }
  return tags;
}

inline std::optional<std::string> tokatee_answer() {
  const auto text = read_realworld("golf/tokatee/tokatee.txt");
  if (!text) return std::nullopt;
  OsmAnswer answer;
  std::istringstream in(*text);
  std::int64_t last_node = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("P ")) {
      const auto parts = split_on(line, " ");
      last_node = parts[1] == "+" ? last_node + 1 : std::stoll(parts[1]);
      answer.node(pair_of(parts[3], "-122.", "44.", false), tokatee_code(parts[2]), last_node);
      continue;
    }
    if (!line.starts_with("F ")) continue;
    const auto head = split_on(line, " ");
    const char kind = head[1][0];
    const std::int64_t id = std::stoll(head[1].substr(1));
    const std::string& shape = head[2];
    std::size_t at = head[0].size() + head[1].size() + head[2].size() + 3;
    std::string tags_text;
    if (line[at] == '{') {  // a JSON object, up to its closing brace
      int depth = 0;
      std::size_t end = at;
      for (; end < line.size(); ++end) {
        if (line[end] == '{') ++depth;
        if (line[end] == '}' && --depth == 0) break;
      }
      tags_text = line.substr(at, end + 1 - at);
      at = end + 2;
    } else {
      const std::size_t sp = line.find(' ', at);
      tags_text = line.substr(at, sp - at);
      at = sp + 1;
    }
    const auto tags = tokatee_tags(tags_text);
    std::vector<std::vector<OsmAnswer::LatLonPair>> parts;
    for (const std::string& part : split_on(line.substr(at), " | ")) parts.push_back(pairs_of(part, "-122.", "44.", false));
    if (shape == "A" && kind == 'r') {
      answer.multipolygon(id, parts, tags);
    } else if (shape == "ML") {
      for (std::size_t k = 0; k < parts.size(); ++k) answer.way(k == 0 ? id : -id - static_cast<std::int64_t>(k), parts[k], tags);
    } else {
      answer.way(id, parts.front(), tags);  // a polygon's outer ring, or a line
    }
  }
  return answer.text();
}

}  // namespace lindoveau::testing
