/*
 * Checks the sound bank, the choice of a recording and the planning of sound requests without
 * playing anything. The bank tests go from name and gain rules through the random generator to
 * loading real folders, which TempFolder builds and removes. The play tests then use a synthesised
 * or hand-made bank to follow a request to its key, volume and speed. Several tests compare
 * generator states, since the number of draws is part of the behaviour they fix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "quorvane/audio/bank.hpp"
#include "quorvane/audio/play.hpp"
#include "quorvane/audio/synth.hpp"

namespace quorvane::audio {
namespace {

namespace fs = std::filesystem;

// Owns a scratch folder for the length of one test. The process id and test name in its path keep
// tests that run at the same time apart.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("quorvane-audio-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same id may have left, so that stray files can't
    // change the counts.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // The default content is not real audio. That is enough for the loading test, which checks
  // names, counts and byte sizes but decodes none of these files.
  void file(const fs::path& rel, const std::string& bytes = "abc") const {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

std::vector<std::string> names_of(const SoundBank& bank, const std::string& key) {
  std::vector<std::string> out;
  // A missing key and a key with an empty list both give an empty result, so a test using this
  // can't tell them apart.
  if (const auto* list = bank.find(key)) {
    for (const auto& v : *list) out.push_back(v.name);
  }
  return out;
}

// A suffix is removed only if it is an underscore followed by digits and something remains before
// it: "_3" would leave nothing, and "x_" has no digits.
TEST(AudioBank, StemBaseNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"driver_1", "driver"}, {"driver_01", "driver"}, {"driver", "driver"}, {"a_b", "a_b"},
      {"_3", "_3"},           {"x_", "x_"},            {"tree_hit", "tree_hit"}, {"a_b_12", "a_b"},
  };
  for (const auto& [stem, base] : cases) EXPECT_EQ(stem_base_name(stem), base) << stem;
}

TEST(AudioBank, BaseGainsAndFallbacks) {
  EXPECT_FLOAT_EQ(key_base_gain("strike/wedge"), 0.9f);
  EXPECT_FLOAT_EQ(key_base_gain("strike/driver"), 1.0f);
  EXPECT_FLOAT_EQ(key_base_gain("land/green"), 0.25f);
  // An unlisted name within land still gets that category's gain, 0.6, rather than the 1.0 seen
  // for amb/wind.
  EXPECT_FLOAT_EQ(key_base_gain("land/other"), 0.6f);
  EXPECT_FLOAT_EQ(key_base_gain("foot/grass"), 0.3f);
  EXPECT_FLOAT_EQ(key_base_gain("cart/start"), 0.3f);
  EXPECT_FLOAT_EQ(key_base_gain("ball/roll"), 0.12f);
  EXPECT_FLOAT_EQ(key_base_gain("amb/wind"), 1.0f);
  EXPECT_EQ(fallback_key("land/tree"), "land/rough");
  EXPECT_EQ(fallback_key("land/bunker"), "land/fairway");
  EXPECT_EQ(fallback_key("foot/sand"), "foot/grass");
  EXPECT_EQ(fallback_key("strike/wedge"), "strike/iron");
  EXPECT_EQ(fallback_key("strike/iron"), "strike/driver");
  // These keys end their chains. A wedge falls back to iron, then driver, and stops there, so a
  // search along the fallbacks terminates.
  for (const char* end : {"land/fairway", "foot/grass", "strike/driver", "strike/putt", "ui/ready"}) {
    EXPECT_FALSE(fallback_key(end).has_value()) << end;
  }
  EXPECT_EQ(strike_key(3), "strike/putt");
  EXPECT_EQ(land_key(2), "land/green");
  EXPECT_EQ(land_key(6), "land/water");
}

TEST(AudioBank, RngStepAndLogSwitch) {
  AudioRng rng{1};
  // Repeats the generator's step by hand. From state 1 it gives 8193, then 8257, then 1082269761.
  std::uint64_t x = 1;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  const float u = rng.next();
  EXPECT_EQ(rng.state, x);
  // Only the top 24 bits are used, which a float holds exactly, so the result can't round up to 1.
  // For this first draw they are all zero and u is 0.
  EXPECT_EQ(u, static_cast<float>(x >> 40) * 0x1p-24f);
  for (int i = 0; i < 1000; ++i) {
    const float v = rng.next();
    ASSERT_NE(rng.state, 0u);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
  // The low bit must be set because a zero state would stay zero under shifts and XOR.
  EXPECT_EQ(AudioRng::from_clock().state & 1u, 1u);
  EXPECT_FALSE(audio_log_value_enabled(nullptr));
  EXPECT_FALSE(audio_log_value_enabled(""));
  EXPECT_FALSE(audio_log_value_enabled("0"));
  EXPECT_TRUE(audio_log_value_enabled("1"));
  // Only the exact text "0" switches the log off, not every text that reads as zero.
  EXPECT_TRUE(audio_log_value_enabled("00"));
}

TEST(AudioBank, PickVariantNeverRepeatsAndSkipsAbsentKeys) {
  SoundBank bank;
  // Null sources are enough because picking a variant here needs only the lists and names.
  bank.variants["a/one"] = {SoundVariant{"a/one", nullptr}};
  bank.variants["a/two"] = {SoundVariant{"a/two_1", nullptr}, SoundVariant{"a/two_2", nullptr}};
  bank.variants["a/empty"] = {};
  AudioRng rng{12345};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pick_variant(bank, "a/one", rng)->name, "a/one");
  // Starts empty, which matches no variant name, so the first comparison passes.
  std::string last;
  for (int i = 0; i < 20; ++i) {
    const std::string now = pick_variant(bank, "a/two", rng)->name;
    EXPECT_NE(now, last);
    last = now;
  }
  const auto before = rng.state;
  EXPECT_FALSE(pick_variant(bank, "a/none", rng).has_value());
  EXPECT_FALSE(pick_variant(bank, "a/empty", rng).has_value());
  // A failed pick must not draw, or an absent sound would shift every later random choice.
  EXPECT_EQ(rng.state, before);
}

TEST(AudioBank, LoadsFilesByCategoryAndSynthesisesTheRest) {
  TempFolder root;
  root.file("audio/strike/driver_2.ogg");
  // The capital extension checks that case is ignored; the key comes from the stem alone.
  root.file("audio/strike/driver_1.OGG");
  root.file("audio/strike/driver.wav", std::string(1000, 'x'));
  root.file("audio/strike/a_b.Wav");
  root.file("audio/strike/_3.ogg");
  root.file("audio/strike/x_.ogg");
  root.file("audio/strike/iron_01.ogg");
  root.file("audio/strike/iron_1.ogg");
  root.file("audio/land/tree_hit.ogg");
  root.file("audio/land/skip.flac");
  root.file("audio/land/skip.mp3");
  root.file("audio/land/skip.oga");
  // Files below a category folder, like files directly in audio, must not be loaded.
  root.file("audio/land/deeper/rough.ogg");
  root.file("audio/loose.ogg");

  const BankLoad load = load_sound_bank(root.path());
  const SoundBank& bank = load.bank;
  // Paths sort ascending: "driver.wav" < "driver_1.OGG" < "driver_2.ogg".
  EXPECT_EQ(names_of(bank, "strike/driver"),
            (std::vector<std::string>{"strike/driver", "strike/driver_1", "strike/driver_2"}));
  EXPECT_EQ(names_of(bank, "strike/iron"), (std::vector<std::string>{"strike/iron_01", "strike/iron_1"}));
  EXPECT_EQ(names_of(bank, "strike/a_b").size(), 1u);
  EXPECT_EQ(names_of(bank, "strike/_3").size(), 1u);
  EXPECT_EQ(names_of(bank, "strike/x_").size(), 1u);
  EXPECT_EQ(names_of(bank, "land/tree_hit"), (std::vector<std::string>{"land/tree_hit"}));
  EXPECT_TRUE(names_of(bank, "land/skip").empty());
  EXPECT_TRUE(names_of(bank, "land/rough").empty());
  EXPECT_TRUE(names_of(bank, "audio/loose").empty());
  // Keys without files are synthesised; keys with files are not.
  EXPECT_EQ(names_of(bank, "strike/wedge"), (std::vector<std::string>{"synth:strike/wedge"}));
  EXPECT_EQ(names_of(bank, "cart/motor"), (std::vector<std::string>{"synth:cart/motor"}));
  ASSERT_EQ(load.log.size(), 1u);
  // Eight strike files and tree_hit make 9. Their sizes add up to 1000 + 8 * 3 = 1024 bytes, which
  // prints as 0.0.
  EXPECT_EQ(load.log[0], "[son] 9 fichiers (0.0 Mo) dans " + (root.path() / "audio").string());
  // Only driver.wav was written with 1000 bytes, so the size proves that the first variant holds
  // that file's content.
  EXPECT_EQ(bank.find("strike/driver")->front().source->bytes().size(), 1000u);
}

TEST(AudioBank, WithoutAssetsOnlyTheSynthesisedKeys) {
  const BankLoad load = load_sound_bank(std::nullopt);
  EXPECT_EQ(load.bank.variants.size(), synth_keys().size());
  ASSERT_EQ(load.log.size(), 1u);
  EXPECT_EQ(load.log[0], "[son] aucun dossier assets/ : sons synthétisés seulement");
  // The synthesised recordings decode.
  const auto buffer = load.bank.find("ui/ready")->front().source->decoded();
  ASSERT_NE(buffer, nullptr);
  // 26460 frames are 0.6 s at 44,100 Hz.
  EXPECT_EQ(buffer->frames(), 26460u);

  TempFolder empty;
  const BankLoad none = load_sound_bank(empty.path());
  // A folder that exists but has no audio inside reports zero files, not the message for missing
  // assets.
  EXPECT_EQ(none.log[0], "[son] 0 fichiers (0.0 Mo) dans " + (empty.path() / "audio").string());
}

TEST(AudioPlay, FallbacksUseTheGainOfTheKeyPlayed) {
  AudioRng rng{99};
  SoundBank synth_only = load_sound_bank(std::nullopt).bank;
  auto green = choose_sound(synth_only, rng, "land/green", 1.0f, 1.0f);
  ASSERT_TRUE(green.has_value());
  // land/green has no synthesised recording, so fairway is played with fairway's gain of 0.85, not
  // the 0.25 of green.
  EXPECT_EQ(green->key, "land/fairway");
  EXPECT_EQ(green->variant.name, "synth:land/fairway");
  EXPECT_FLOAT_EQ(green->volume, 0.85f);
  auto wedge = choose_sound(synth_only, rng, "strike/wedge", 0.5f, 1.0f);
  EXPECT_EQ(wedge->variant.name, "synth:strike/wedge");
  // The requested 0.5 times the wedge gain of 0.9.
  EXPECT_FLOAT_EQ(wedge->volume, 0.45f);
  EXPECT_FALSE(choose_sound(synth_only, rng, "crowd/applause", 1.0f, 1.0f).has_value());

  SoundBank bank;
  bank.variants["land/rough"] = {SoundVariant{"land/rough_1", nullptr}};
  bank.variants["land/fairway"] = {SoundVariant{"land/fairway", nullptr}};
  auto tree = choose_sound(bank, rng, "land/tree", 1.0f, 1.02f);
  EXPECT_EQ(tree->variant.name, "land/rough_1");
  EXPECT_FLOAT_EQ(tree->volume, 0.5f);
  EXPECT_EQ(play_log_line(*tree), "[son] land/rough_1 vol=0.50 hauteur=1.020");
}

TEST(AudioPlay, RequestPlans) {
  AudioRng rng{7};
  // The copy makes the same draw in advance, which gives the expected speed and, by comparing
  // states below, shows that planning draws exactly once.
  AudioRng copy = rng;
  const float speed = copy.range(0.95f, 1.05f);
  auto strike = plan_sfx(PlaySfx::strike(0, 1.0f), true, rng);
  EXPECT_EQ(strike->key, "strike/driver");
  EXPECT_FLOAT_EQ(strike->factor, 1.0f);
  // At full strength the drawn speed is raised by 0.04 * 0.3, a factor of 1.012.
  EXPECT_FLOAT_EQ(strike->speed, speed * (1.0f + 0.04f * 0.3f));
  EXPECT_EQ(rng.state, copy.state);

  auto land = plan_sfx(PlaySfx::land(SoundSurface::Bunker, 0.0f), true, rng);
  EXPECT_EQ(land->key, "land/bunker");
  // Even a landing of zero strength keeps a factor of 0.35, so it stays audible.
  EXPECT_FLOAT_EQ(land->factor, 0.35f);
  EXPECT_GE(land->speed, 0.95f);
  EXPECT_LT(land->speed, 1.05f);

  const auto ready = plan_sfx(PlaySfx::of(SfxKind::Ready), true, rng);
  EXPECT_EQ(ready->speed, 1.0f);
  EXPECT_EQ(ready->key, "ui/ready");

  // Reactions off: nothing to play, but the speed draw was made.
  const auto before = rng.state;
  EXPECT_FALSE(plan_sfx(PlaySfx::of(SfxKind::Applause), false, rng).has_value());
  // Drawing even when nothing plays keeps the random sequence the same whether reactions are on or
  // off.
  EXPECT_NE(rng.state, before);
  EXPECT_EQ(plan_sfx(PlaySfx::of(SfxKind::Ooh), true, rng)->key, "crowd/ooh");
  EXPECT_EQ(plan_sfx(PlaySfx::of(SfxKind::Tree), true, rng)->key, "land/tree");
}

}  // namespace
}  // namespace quorvane::audio
