// Finding the asset folder: candidate order and the callers' tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/files/assets_root.hpp"

namespace quorvane::files {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ScratchDir;

fs::path exe_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(AssetsRootTest, CandidateOrder) {
  ::setenv("QUORVANE_ASSETS", "/quelque/part", 1);
  const auto c = asset_candidates();
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], fs::path("/quelque/part"));
  EXPECT_EQ(c[1], exe_dir() / "assets");
  EXPECT_EQ(c[2], fs::path("assets")) << "le dossier de travail avant celui du paquet";
  const auto t = texture_candidates();
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[0], fs::path("/quelque/part"));
  EXPECT_EQ(t[1], exe_dir() / "assets");
  EXPECT_EQ(t[2], exe_dir().parent_path() / "assets") << "le dossier assets du dossier de compilation";
  EXPECT_EQ(t[3], exe_dir().parent_path().parent_path() / "assets") << "l'arbre des sources vu du dossier de compilation";
  EXPECT_EQ(t.back(), fs::path("assets")) << "le dossier de travail en dernier";
  ::setenv("QUORVANE_ASSETS", "", 1);
  EXPECT_EQ(asset_candidates().front(), fs::path("")) << "une valeur vide reste un candidat";
  ::unsetenv("QUORVANE_ASSETS");
  EXPECT_EQ(asset_candidates().front(), exe_dir() / "assets");
}

TEST(AssetsRootTest, TheFirstPassingCandidateWins) {
  ScratchDir dir;
  const fs::path env = dir.path / "env", exe = dir.path / "exe", work = dir.path / "work", pkg = dir.path / "pkg";
  for (const fs::path& p : {env, exe, work, pkg}) fs::create_directories(p);
  fs::create_directories(exe / "fonts");
  fs::create_directories(work / "voices");
  fs::create_directories(pkg / "audio");
  std::ofstream(env / "audio") << "un fichier, pas un dossier";
  // The variable's folder is tried first, not exclusively.
  EXPECT_EQ(find_fonts_folder({env, exe, work, pkg}), exe / "fonts");
  EXPECT_FALSE(find_fonts_folder({env, work}));
  // The audio test gives the candidate itself; "voices" alone passes; the
  // earlier candidate wins over the later one.
  EXPECT_EQ(first_passing({env, work, pkg}, has_audio_or_voices), work);
  EXPECT_EQ(first_passing({env, pkg, work}, has_audio_or_voices), pkg);
  EXPECT_FALSE(is_folder(env / "audio"));
  EXPECT_FALSE(is_folder(dir.path / "absent"));
}

// The game run straight from the build tree (build/quorvane/quorvane) finds
// the textures that the build made in build/assets, even from another
// working folder, and the variable still wins over it.
TEST(AssetsRootTest, TheBuildTreesTexturesAreFoundFromTheProgram) {
  ScratchDir dir;
  const fs::path src = dir.path / "src", build = src / "build";
  fs::create_directories(build / "quorvane");
  fs::create_directories(build / "assets/textures");
  fs::create_directories(src / "assets/courses");  // the source tree's assets: no textures
  fs::create_directories(dir.path / "ailleurs/textures");
  auto textures = [](const fs::path& c) -> std::optional<fs::path> {
    if (is_folder(c / "textures")) return c;
    return std::nullopt;
  };
  const fs::path exe = build / "quorvane/quorvane";
  EXPECT_EQ(first_passing(texture_candidates_for(exe, nullptr), textures), build / "assets");
  const std::string env = (dir.path / "ailleurs").string();
  EXPECT_EQ(first_passing(texture_candidates_for(exe, env.c_str()), textures), dir.path / "ailleurs");
  // Unknown program path: only the variable, the package's folder and the working folder remain.
  const auto none = texture_candidates_for(std::nullopt, nullptr);
  EXPECT_EQ(none.back(), fs::path("assets"));
  EXPECT_LE(none.size(), 2u);
}

}  // namespace
}  // namespace quorvane::files
