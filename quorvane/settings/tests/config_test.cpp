/*
 * Tests the configuration file as it lives on disk: where its folder lies, what a load gives for
 * absent, partial or damaged content, and what a save leaves behind. The tests put raw text in
 * place or call save_config, then compare the loaded record and the file's bytes. Both fixtures
 * build their paths on TempHomeTest. A load has no error result and falls back to Config{}, while
 * a save returns an error text and obeys the ConfigAccess it is given.
 */
#include "quorvane/settings/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "quorvane/settings/settings_json.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

using testing::read_bytes;
using testing::write_bytes;

// Builds the expected paths from data_dir() rather than from config_dir() and config_path(), so
// that a wrong folder in the code under test shows up as a missing or unchanged file.
class ConfigFileTest : public testing::TempHomeTest {
 protected:
  fs::path dir() const { return data_dir(); }
  fs::path file() const { return dir() / "config.json"; }
};

// The order of choice is APPDATA, then HOME, then the working folder. Each step below takes away
// or spoils one variable to reach the next choice.
TEST_F(ConfigFileTest, DataFolderFollowsTheEnvironment) {
  EXPECT_EQ(config_dir(), dir());
  EXPECT_EQ(config_path(), dir() / "config.json");
  EXPECT_FALSE(fs::exists(dir()));  // reading creates nothing

  ::setenv("APPDATA", (root_ / "roaming").c_str(), 1);
  EXPECT_EQ(config_dir(), root_ / "roaming" / "Quorvane");
  ::setenv("APPDATA", "", 1);  // set but empty counts as set
  // An empty base joined with the folder name leaves a relative path, not the HOME folder.
  EXPECT_EQ(config_dir(), fs::path("Quorvane"));
  ::setenv("APPDATA", "\xff\xfe", 1);  // not Unicode counts as unset
  EXPECT_EQ(config_dir(), dir());
  ::unsetenv("APPDATA");
  ::unsetenv("HOME");
  EXPECT_EQ(config_dir(), fs::path(".quorvane"));
}

// The literals repeat some defaults on purpose: comparing with Config{} alone would still pass if
// a default were changed by accident.
TEST_F(ConfigFileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(load_config(), Config{});
  const Config fresh = load_config();
  EXPECT_EQ(fresh.settings.travel, TravelMode::Teleport);
  EXPECT_TRUE(fresh.settings.head_bob);
  EXPECT_EQ(fresh.settings.graphics, GraphicsQuality::High);
  EXPECT_EQ(fresh.settings.tracer, TracerColor::Yellow);
  EXPECT_EQ(fresh.settings.port, 921);
  ASSERT_EQ(fresh.settings.game.players.size(), 1u);
  EXPECT_EQ(fresh.settings.game.players[0].name, "Joueur 1");
  EXPECT_TRUE(fresh.profiles.empty());
}

// Compares bytes, so key order, indentation and number format count as well as the values. The
// second save starts from the loaded record and must give the same text, otherwise the file would
// change a little at each run.
TEST_F(ConfigFileTest, SavedDefaultsMatchGoldenFileAndAreStable) {
  save_config(Settings{}, {}, ConfigAccess{});
  const std::string first = read_bytes(file());
  EXPECT_EQ(first, read_bytes(QUORVANE_SOURCE_DIR "/quorvane/settings/tests/data/default_config.json"));
  // The new text is written under this name first; nothing of it may remain once config.json is in
  // place.
  EXPECT_FALSE(fs::exists(dir() / "config.json.tmp"));

  const Config loaded = load_config();
  EXPECT_EQ(loaded, Config{});
  save_config(loaded.settings, loaded.profiles, ConfigAccess{});
  EXPECT_EQ(read_bytes(file()), first);
}

// Uses values away from the defaults, among them accents, an empty optional and both variants that
// carry data. Numbers such as 8.2 are compared exactly, so they must be written with enough
// digits.
TEST_F(ConfigFileTest, SettingsAndProfilesSurviveSaveAndLoad) {
  Settings s;
  s.metric = false;
  s.game.players.push_back(PlayerSetup{"Léa", 8.2, 0, std::nullopt, true, {{"I7", 140.0}}});
  s.holes = HoleSelection::range(10, 18);
  s.game.auto_putt = AutoPutt::fixed(1.0, 3.0);
  const std::vector<Profile> profiles{Profile{"Léa", 8.2, true, {{"I7", 140.0}, {"PW", 105.5}}}};
  save_config(s, profiles, ConfigAccess{});
  const std::string first = read_bytes(file());
  const Config loaded = load_config();
  EXPECT_EQ(loaded.settings, s);
  EXPECT_EQ(loaded.profiles, profiles);
  save_config(loaded.settings, loaded.profiles, ConfigAccess{});
  EXPECT_EQ(read_bytes(file()), first);
}

TEST_F(ConfigFileTest, PartialFilesTakeDefaultsForAbsentKeys) {
  write_bytes(file(), R"({"settings": {"metric": false}})");
  Config want;
  want.settings.metric = false;
  EXPECT_EQ(load_config(), want);

  write_bytes(file(), "{}");
  EXPECT_EQ(load_config(), Config{});
}

TEST_F(ConfigFileTest, AnyErrorGivesDefaultsWithoutTouchingTheFile) {
  // In order: a fraction for an integer key, a wrongly cased enumeration text twice, text after a
  // complete document, a profile without its required keys, and a byte-order mark. The fourth
  // holds a valid "metric": false before the stray x, which shows that values read before an error
  // are dropped too.
  const char* bad[] = {
      R"({"settings": {"tee_rank": 1.0}})",
      R"({"settings": {"graphics": "high"}})",
      R"({"settings": {"pin_day": "Thursday"}})",
      R"({"settings": {"metric": false}, "profiles": [{"name": "A", "handicap": 0, "left_handed": false}]} x)",
      R"({"profiles": [{"name": "A"}]})",
      "\xEF\xBB\xBF{}",
  };
  for (const char* text : bad) {
    write_bytes(file(), text);
    EXPECT_EQ(load_config(), Config{}) << text;
    EXPECT_EQ(read_bytes(file()), text);
  }
}

// The profile in this file is sound, but the bad graphics text makes the whole load fall back to
// defaults. The next save would then wipe the profile out, so the old bytes must first go to
// config.json.invalid.
TEST_F(ConfigFileTest, UnreadableFileIsKeptAsideBeforeBeingReplaced) {
  const std::string broken =
      R"({"settings": {"graphics": "high"}, "profiles": [{"name": "Max", "handicap": 3, "left_handed": false, "bag": [{"club": "DR", "carry": 250}]}]})";
  write_bytes(file(), broken);
  const Config loaded = load_config();
  EXPECT_EQ(loaded, Config{});

  engine::Log log;
  std::vector<engine::LogRecord> records;
  log.set_sink([&](const engine::LogRecord& r) { records.push_back(r); });
  save_config(loaded.settings, loaded.profiles, ConfigAccess{}, &log);
  EXPECT_EQ(read_bytes(dir() / "config.json.invalid"), broken);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, engine::LogLevel::Warn);
  EXPECT_NE(records[0].message.find("config.json.invalid"), std::string::npos);
  EXPECT_EQ(load_config(), Config{});
  EXPECT_EQ(read_bytes(file()), read_bytes(QUORVANE_SOURCE_DIR "/quorvane/settings/tests/data/default_config.json"));

  // A readable file is simply replaced; an existing copy aside is never overwritten.
  save_config(Settings{}, {}, ConfigAccess{});
  write_bytes(file(), "{ not json");
  save_config(Settings{}, {}, ConfigAccess{}, &log);
  EXPECT_EQ(read_bytes(dir() / "config.json.invalid"), broken);
  // Still the single record of the first save: no second copy was made, so no second warning is
  // logged.
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(load_config(), Config{});
}

TEST_F(ConfigFileTest, UnattendedRunsNeverWriteTheUsersFile) {
  const std::string mine = R"({"settings": {"metric": false}})";
  write_bytes(file(), mine);

  const StartupConfig unattended = startup_config(true);
  // The file says metric is false, so equality with the defaults proves that the unattended start
  // did not take its settings from it.
  EXPECT_EQ(unattended.config, Config{});
  EXPECT_FALSE(unattended.access.may_save);
  save_config(unattended.config.settings, unattended.config.profiles, unattended.access);
  EXPECT_EQ(read_bytes(file()), mine);

  const StartupConfig normal = startup_config(false);
  EXPECT_TRUE(normal.access.may_save);
  EXPECT_FALSE(normal.config.settings.metric);
}

TEST_F(ConfigFileTest, FailedSaveKeepsThePreviousFileAndSaysWhy) {
  // A first good save gives the failing one something to lose; without it the byte comparison at
  // the end would prove little.
  ASSERT_TRUE(save_config(Settings{}, {}, ConfigAccess{}).has_value());
  const std::string before = read_bytes(file());
  // The temporary file's place is taken by a folder: the write cannot happen.
  fs::create_directories(dir() / "config.json.tmp");
  Settings changed;
  changed.metric = false;
  const auto saved = save_config(changed, {}, ConfigAccess{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().find("impossible"), std::string::npos) << saved.error();
  EXPECT_EQ(read_bytes(file()), before);
}

TEST_F(ConfigFileTest, WithoutHomeTheFolderIsInTheWorkingFolder) {
  ::unsetenv("HOME");
  // The data folder is now a relative path, so the working folder has to move under root_ before
  // the save, or the file would land wherever the tests were started.
  fs::current_path(root_);
  save_config(Settings{}, {}, ConfigAccess{});
  EXPECT_TRUE(fs::exists(root_ / ".quorvane" / "config.json"));
  EXPECT_EQ(load_config(), Config{});
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;

class ConfigFoldersTest : public testing::TempHomeTest {
 protected:
  fs::path file() const { return data_dir() / "config.json"; }
};

// The folders belong to Config and not to Settings, and save_config has no parameter for them. A
// plain save must therefore carry over the list already stored, here two entries after three calls
// because the repeated one is not added again.
TEST_F(ConfigFoldersTest, AddedCourseFoldersAreKeptByEverySave) {
  Settings settings;
  ASSERT_TRUE(save_config_with_folder(settings, {}, "/nulle/part", ConfigAccess{}).has_value());
  ASSERT_TRUE(save_config_with_folder(settings, {}, "D:\\golfs", ConfigAccess{}).has_value());
  ASSERT_TRUE(save_config_with_folder(settings, {}, "/nulle/part", ConfigAccess{}).has_value());  // once only
  EXPECT_EQ(load_config().course_folders, (std::vector<std::string>{"/nulle/part", "D:\\golfs"}));

  // A save that knows nothing of the folders (settings page, practice bag)
  // keeps them.
  settings.metric = false;
  ASSERT_TRUE(save_config(settings, {Profile{"Alice", 12.0, false, {}}}, ConfigAccess{}).has_value());
  const Config loaded = load_config();
  EXPECT_FALSE(loaded.settings.metric);
  EXPECT_EQ(loaded.profiles.size(), 1u);
  EXPECT_EQ(loaded.course_folders, (std::vector<std::string>{"/nulle/part", "D:\\golfs"}));

  // Runs that may not write leave the file alone.
  const std::string before = read_bytes(file());
  // Being forbidden to write is not a failure: the call reports success and the new folder is
  // simply not stored.
  ASSERT_TRUE(save_config_with_folder(settings, {}, "/autre", ConfigAccess{.may_save = false}).has_value());
  EXPECT_EQ(read_bytes(file()), before);
}

TEST_F(ConfigFoldersTest, ReadOnlyDataFolderIsToldInFrench) {
  // Some accounts, such as root, ignore folder permissions; the save would then succeed and the
  // test would mean nothing.
  if (!testing::read_only_folders_hold(root_ / "probe")) GTEST_SKIP() << "les droits des dossiers ne s'appliquent pas ici";
  ASSERT_TRUE(save_config(Settings{}, {}, ConfigAccess{}).has_value());
  const std::string before = read_bytes(file());
  ASSERT_EQ(::chmod(data_dir().c_str(), 0555), 0);
  Settings changed;
  changed.metric = false;
  std::expected<void, std::string> saved;
  {
    // Lives only for the save, hence the inner block; the result is declared outside it to outlast
    // the block.
    const testing::AsOrdinaryUser user;
    saved = save_config(changed, {}, ConfigAccess{});
  }
  ::chmod(data_dir().c_str(), 0755);
  // Checked only after the folder is writable again, since a failed ASSERT leaves the test at once
  // and would skip the chmod.
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().find("config.json.tmp impossible : permission refusée"), std::string::npos) << saved.error();
  // The system's own English wording must not slip into the French message.
  EXPECT_EQ(saved.error().find("denied"), std::string::npos) << saved.error();
  EXPECT_EQ(read_bytes(file()), before);
}

}  // namespace
}  // namespace quorvane
