/*
 * Turns the sound files on disk and the built-in synth recipes into one map from key to variants,
 * then hands out variants at random. Loading goes through the files first and synthesises
 * afterwards, so a recipe only fills a key that no file has claimed. Both kinds of sound are kept
 * as encoded bytes and share one decoding path. Choosing a variant changes two pieces of state:
 * the generator and the index last played for each key. The gain and fallback tables are plain
 * string lookups that work without a bank.
 */
#include "quorvane/audio/bank.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/format.hpp"
#include "common/unicode_case.hpp"
#include "quorvane/audio/synth.hpp"

namespace quorvane::audio {

namespace fs = std::filesystem;

// The once flag lets several threads ask for the samples while a single decode runs. A result
// without a buffer also counts as done, so bytes that fail to decode stay null and are not tried
// again.
std::shared_ptr<const engine::AudioBuffer> AudioSource::decoded() const {
  std::call_once(once_, [this] {
    auto buffer = engine::decode_audio(bytes_);
    if (buffer) decoded_ = std::make_shared<const engine::AudioBuffer>(std::move(*buffer));
  });
  return decoded_;
}

// Treating an empty list as absent lets callers compute size - 1 and index the list without a
// further check.
const std::vector<SoundVariant>* SoundBank::find(std::string_view key) const {
  const auto it = variants.find(key);
  if (it == variants.end() || it->second.empty()) return nullptr;
  return &it->second;
}

// The forced low bit keeps the state from being zero, a value the xorshift steps can never leave.
AudioRng AudioRng::from_clock() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (ns < 0) return AudioRng{1};
  return AudioRng{static_cast<std::uint64_t>(ns) | 1u};
}

// The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and never rounds up to
// 1. From state 1 the three steps give 8193, 8257 and 1082269761; shifted right by 40 that is 0,
// so the first draw is 0.
float AudioRng::next() {
  std::uint64_t x = state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state = x;
  return static_cast<float>(x >> 40) * 0x1p-24f;
}

// The array order is the meaning of the class number, so entries may not be reordered on their
// own.
std::string_view strike_key(std::uint8_t club_class) {
  static constexpr std::string_view keys[] = {"strike/driver", "strike/iron", "strike/wedge", "strike/putt"};
  return keys[std::min<std::size_t>(club_class, 3)];
}

std::string_view land_key(std::uint8_t surface) {
  static constexpr std::string_view ordered[] = {"land/fairway", "land/rough", "land/green", "land/bunker",
                                                 "land/path",    "land/tree",  "land/water"};
  return ordered[std::min<std::size_t>(surface, 6)];
}

// Exact keys are searched before prefixes, because "land/rough" would also match "land/". So
// "land/rough" gives 0.5, "foot/grass" has no exact entry and takes 0.3 from "foot/", and
// "ui/ready" gives 0.6.
float key_base_gain(std::string_view key) {
  struct Gain {
    std::string_view key;
    float gain;
  };
  static constexpr Gain exact[] = {
      {"strike/wedge", 0.9f}, {"strike/putt", 0.8f},   {"land/fairway", 0.85f}, {"land/path", 0.85f},
      {"land/water", 0.7f},   {"land/rough", 0.5f},    {"land/tree", 0.5f},     {"land/bunker", 0.35f},
      {"land/green", 0.25f},  {"amb/bird", 0.4f},      {"amb/mower", 0.4f},     {"ball/cup", 0.7f},
      {"ball/flag", 0.7f},    {"ball/roll", 0.12f},    {"ui/ready", 0.6f},      {"crowd/applause", 0.4f},
      {"crowd/ooh", 0.25f},   {"foot/sand", 0.2f},     {"foot/rough", 0.1f},    {"cart/motor", 0.15f},
      {"cart/bump", 0.2f},    {"amb/bell", 0.3f},
  };
  static constexpr Gain category[] = {
      {"strike/", 1.0f}, {"land/", 0.6f}, {"foot/", 0.3f}, {"cart/", 0.3f}};
  for (const Gain& g : exact) {
    if (g.key == key) return g.gain;
  }
  for (const Gain& g : category) {
    if (key.starts_with(g.key)) return g.gain;
  }
  return 1.0f;
}

// Each call goes one step down. "land/tree" leads to "land/rough", then "land/fairway", then
// nothing; no chain here is longer than three keys or returns to an earlier one.
std::optional<std::string_view> fallback_key(std::string_view key) {
  if (key == "land/tree") return "land/rough";
  if (key == "land/rough" || key == "land/green" || key == "land/path" || key == "land/bunker") return "land/fairway";
  if (key == "foot/rough" || key == "foot/sand" || key == "foot/path") return "foot/grass";
  if (key == "strike/wedge") return "strike/iron";
  if (key == "strike/iron") return "strike/driver";
  return std::nullopt;
}

// The null test must come first, since building a string_view from a null pointer is undefined.
// Only the exact text "0" turns the log off; "00" leaves it on.
bool audio_log_value_enabled(const char* value) {
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

bool audio_log_enabled() {
  static const bool enabled = audio_log_value_enabled(std::getenv("QUORVANE_AUDIO_LOG"));
  return enabled;
}

// Written by length because a string_view need not end in a zero byte.
void audio_log(std::string_view line) {
  if (!audio_log_enabled()) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// "driver_2" gives "driver", while "birds_bed" stays whole because its tail is not a number. The
// test for a trailing underscore is needed because all_of is true on an empty tail, which would
// turn "driver_" into "driver".
std::string stem_base_name(std::string_view stem) {
  const auto u = stem.rfind('_');
  if (u == std::string_view::npos || u == 0 || u + 1 == stem.size()) return std::string(stem);
  const std::string_view tail = stem.substr(u + 1);
  const bool digits = std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
  return std::string(digits ? stem.substr(0, u) : stem);
}

namespace {

std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  std::error_code ec;
  // The error_code form reports a failed status query as false instead of throwing, so a bad path
  // is just skipped.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The entries of a folder; an unreadable folder or entry gives what could be read.
std::vector<fs::path> list_folder(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path());
  }
  return out;
}

// Case is folded first, so "HIT.WAV" is accepted as well.
bool sound_extension(const fs::path& path) {
  const std::string ext = common::ascii_lower(path.extension().string());
  return ext == ".ogg" || ext == ".wav";
}

}  // namespace

BankLoad load_sound_bank(const std::optional<fs::path>& root) {
  BankLoad out;
  if (!root) {
    out.log.emplace_back("[son] aucun dossier assets/ : sons synthétisés seulement");
  } else {
    const fs::path audio_dir = *root / "audio";
    std::size_t files = 0;
    std::uint64_t total = 0;
    for (const fs::path& category : list_folder(audio_dir)) {
      std::error_code ec;
      if (!fs::is_directory(category, ec)) continue;
      const std::string cat = category.filename().string();
      std::vector<fs::path> entries = list_folder(category);
      // Directory order is unspecified, so sorting gives the variants of a key stable indices from
      // run to run. The order is textual: "driver_10" comes before "driver_2".
      std::sort(entries.begin(), entries.end());
      for (const fs::path& path : entries) {
        if (!sound_extension(path)) continue;
        auto bytes = read_bytes(path);
        if (!bytes) continue;
        const std::string stem = path.stem().string();
        // In folder "strike", both "driver.ogg" and "driver_2.ogg" land under "strike/driver",
        // while each variant keeps its full stem as its name.
        const std::string key = cat + "/" + stem_base_name(stem);
        ++files;
        // The size has to be added before the bytes are moved into the source below.
        total += bytes->size();
        out.bank.variants[key].push_back(
            SoundVariant{cat + "/" + stem, std::make_shared<const AudioSource>(std::move(*bytes))});
      }
    }
    out.log.push_back(common::format("[son] {} fichiers ({:.1} Mo) dans {}", files,
                                     static_cast<double>(total) / 1'000'000.0, audio_dir.string()));
  }
  for (const SynthKey& k : synth_keys()) {
    // One file is enough to replace the synthesised sound of its key; the two are never mixed in a
    // list.
    if (out.bank.find(k.key)) continue;
    const auto samples = synthesize(k.recipe, k.samples, k.seed);
    out.bank.variants[std::string(k.key)] = {
        SoundVariant{"synth:" + std::string(k.key), std::make_shared<const AudioSource>(encode_wav_mono16(samples))}};
  }
  return out;
}

// Makes one draw, or two when the first lands on the variant played last. The returned copy shares
// its source with the bank, so the samples are decoded once for all plays.
std::optional<SoundVariant> pick_variant(SoundBank& bank, std::string_view key, AudioRng& rng) {
  const std::vector<SoundVariant>* list = bank.find(key);
  if (!list) return std::nullopt;
  const std::size_t n = list->size();
  const float u = rng.next();
  std::size_t i = std::min<std::size_t>(n - 1, static_cast<std::size_t>(std::floor(static_cast<float>(n) * u)));
  auto last = bank.last_played.find(key);
  if (n > 1 && last != bank.last_played.end() && last->second == i) {
    const float u2 = rng.next();
    // The step lies in 0..n-2, so the shift by step + 1 can reach every variant except the current
    // one. With n = 3, i = 2 and u2 = 0.6, step is 1 and the new index is (2 + 1 + 1) % 3 = 1.
    const auto step =
        std::min<std::size_t>(n - 2, static_cast<std::size_t>(std::floor(static_cast<float>(n - 1) * u2)));
    i = (i + step + 1) % n;
  }
  if (last == bank.last_played.end()) {
    bank.last_played.emplace(std::string(key), i);
  } else {
    last->second = i;
  }
  return (*list)[i];
}

// No recipe is listed for this key, so in a bank built by load_sound_bank it is true only when a
// file supplied the recording.
bool has_roll_sound(const SoundBank& bank) { return bank.find("ball/roll") != nullptr; }

}  // namespace quorvane::audio
