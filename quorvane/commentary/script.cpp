/*
 * Turns the commentary script and its recordings into a `Commentary` that can be played from
 * memory. `load_script` parses the whole JSON first, reads each line's recording, then links
 * follow-ups by index and cuts loops. A script that cannot be read gives an empty commentary and a
 * log entry rather than an error, and one bad line costs only that line. Indexes into `lines` are
 * handed out after unusable lines are dropped, so `lines` must not be reordered or shortened
 * later.
 */
#include "quorvane/commentary/script.hpp"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "common/format.hpp"
#include "common/path_guard.hpp"
#include "json/read.hpp"
#include "quorvane/files/plain_file.hpp"

namespace quorvane::commentary {

namespace fs = std::filesystem;

namespace {

// Unknown keys are accepted and `next` may be null or absent, but a repeated key or an id of the
// wrong type fails the whole script.
json::Result<LineDef> read_line_def(const json::Value& v) {
  json::RecordReader r(v, "LineDef", 5);
  LineDef d;
  r.required("id", d.id);
  r.required("situation", d.situation);
  r.required("voice", d.voice);
  r.required("text", d.text);
  r.nullable("next", d.next);
  return json::finish_record(r, std::move(d));
}

json::Result<ScriptFile> read_script_value(const json::Value& v) {
  json::RecordReader r(v, "ScriptFile", 1);
  ScriptFile f;
  r.required("lines", f.lines, json::list_of(read_line_def));
  return json::finish_record(r, std::move(f));
}

std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A chain of follow-ups that comes back to one of its own lines would keep
// the voice speaking for ever: the link that closes each loop is dropped.
void cut_follow_up_loops(Commentary& c, std::vector<std::string>& log) {
  enum : std::uint8_t { unseen, on_path, done };
  // Each line is walked once: `done` marks lines of an earlier walk, whose chains already end. For
  // a → b → c → b the walk holds a, b and c, so only c → b is cut.
  std::vector<std::uint8_t> state(c.lines.size(), unseen);
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < c.lines.size(); ++start) {
    path.clear();
    std::size_t j = start;
    while (state[j] == unseen) {
      state[j] = on_path;
      path.push_back(j);
      Line& line = c.lines[j];
      if (!line.next_index) break;
      const std::size_t k = *line.next_index;
      if (state[k] == on_path) {
        log.push_back(common::format("[commentaire] boucle de répliques coupée : {} → {}", line.id, c.lines[k].id));
        line.next_index.reset();
        break;
      }
      j = k;
    }
    // Marked only after the walk, so a later chain that joins this one is not mistaken for a loop.
    for (std::size_t p : path) state[p] = done;
  }
}

}  // namespace

json::Result<ScriptFile> read_script(std::string_view text) { return json::read_text(text, read_script_value); }

// The window counts from the ready time: now 10, delay 0.1 and window 5 give 10.1 to 15.1.
void Commentary::propose(double now, std::string key, std::uint8_t priority, double delay, double window) {
  audio::audio_log(common::format("[commentaire] candidat {} (priorité {})", key, priority));
  const double ready = now + delay;
  candidates.push_back(Candidate{std::move(key), ready, ready + window, priority});
}

ScriptLoad load_script(const std::optional<fs::path>& root) {
  ScriptLoad out;
  if (!root) return out;
  const fs::path voices = *root / "voices";
  const auto text = files::read_file_whole(voices / "script.json");
  if (!text) {
    out.log.push_back("[commentaire] pas de script : " + text.error());
    return out;
  }
  auto script = read_script(*text);
  if (!script) {
    out.log.push_back("[commentaire] pas de script : " + script.error().text());
    return out;
  }
  Commentary& c = out.commentary;
  std::unordered_map<std::string, std::size_t> by_id;
  for (LineDef& def : script->lines) {
    // The recording's name comes from the script: it may not lead out of the
    // voices folder.
    auto file = common::join_inside(voices, def.id + ".ogg");
    if (!file) {
      out.log.push_back("[commentaire] réplique ignorée : " + file.error());
      continue;
    }
    auto bytes = read_bytes(*file);
    if (!bytes) continue;
    // Taken before `def.id` is moved away. With a duplicate id both lines stay, but follow-ups
    // lead to the last one.
    by_id[def.id] = c.lines.size();
    c.lines.push_back(Line{std::nullopt, std::move(def.id), std::move(def.situation), std::move(def.voice),
                           std::move(def.text), std::move(def.next),
                           std::make_shared<const audio::AudioSource>(std::move(*bytes))});
  }
  // A second pass, since `next` may name a line further down. An id that was not loaded leaves
  // `next_index` empty, and the line then ends its chain.
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    Line& line = c.lines[i];
    if (line.next) {
      if (const auto it = by_id.find(*line.next); it != by_id.end()) line.next_index = it->second;
    }
    if (line.situation != "reponse") c.by_situation[line.situation].push_back(i);
  }
  cut_follow_up_loops(c, out.log);
  out.log.push_back(common::format("[commentaire] {} répliques chargées, {} situations ({})", c.lines.size(),
                                   c.by_situation.size(), voices.string()));
  return out;
}

}  // namespace quorvane::commentary
