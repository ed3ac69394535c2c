// Headset set-up: where the runtime is declared, its manifest, and the
// explanation with exit code 3 when OpenXR is not usable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/gfx/render_plugin.hpp"
#include "quorvane/settings/tests/temp_home.hpp"
#include "quorvane/vr/headset.hpp"
#include "quorvane/vr/plugin.hpp"
#include "quorvane/vr/runtime.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::vr {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

// Covers the path to a headset session: mapping the command-line choice, listing where a runtime
// may be declared, reading its manifest, and explaining what to do when none works. Most steps
// take their environment, file check and text as arguments, so they are tested without touching
// the machine's settings. The death test alone goes through the real loader, using a manifest
// written with this helper.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(VrRuntime, CommandLineChoiceMapsToTheMode) {
  // Two enums share the name VrMode: the command line's and this namespace's. Off has no
  // counterpart here, hence the empty optional.
  EXPECT_EQ(vr_mode_of(quorvane::VrMode::Headset), VrMode::Headset);
  EXPECT_EQ(vr_mode_of(quorvane::VrMode::BenchSimulation), VrMode::Sim);
  EXPECT_EQ(vr_mode_of(quorvane::VrMode::Off), std::nullopt);
}

TEST(VrRuntime, CandidatesFollowTheLoaderSearchOrder) {
  RuntimeEnv env;
  env.home = "/home/ana";
  // With only the home folder known, the default places are used: .config under it, then /etc/xdg,
  // and /etc last.
  auto c = active_runtime_candidates(env);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "/home/ana/.config/openxr/1/active_runtime.json");
  EXPECT_EQ(c[1], "/etc/xdg/openxr/1/active_runtime.json");
  EXPECT_EQ(c[2], "/etc/openxr/1/active_runtime.json");

  env.xdg_config_home = "/cfg";
  // The empty entry between the two colons is skipped, not turned into a path. The list replaces
  // /etc/xdg, while /etc stays as the last resort.
  env.xdg_config_dirs = "/a::/b";
  c = active_runtime_candidates(env);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], "/cfg/openxr/1/active_runtime.json");
  EXPECT_EQ(c[1], "/a/openxr/1/active_runtime.json");
  EXPECT_EQ(c[2], "/b/openxr/1/active_runtime.json");
  EXPECT_EQ(c[3], "/etc/openxr/1/active_runtime.json");
}

TEST(VrRuntime, DeclaredRuntimePrefersTheEnvironmentThenTheFirstFileFound) {
  RuntimeEnv env;
  env.home = "/home/ana";
  // Stands in for the file system: only paths under /etc/openxr exist.
  auto only_etc = [](const fs::path& p) { return p.string().starts_with("/etc/openxr"); };
  EXPECT_EQ(declared_runtime(env, only_etc), "/etc/openxr/1/active_runtime.json");
  EXPECT_EQ(declared_runtime(env, [](const fs::path&) { return false; }), std::nullopt);
  env.xr_runtime_json = "/opt/rt/manifest.json";
  // The variable wins without an existence check, since this predicate would answer no for its
  // path. A wrong path is thus still the one reported.
  EXPECT_EQ(declared_runtime(env, only_etc), "/opt/rt/manifest.json");
}

TEST(VrRuntime, ManifestIsReadWithItsLibraryResolvedAgainstItsFolder) {
  auto m = read_runtime_manifest(
      R"({"file_format_version": "1.0.0", "runtime": {"name": "Banc", "library_path": "../lib/librt.so", "x": 1}})",
      "/opt/rt/share");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->file_format_version, "1.0.0");
  // A library path with a slash is joined to the manifest's folder and normalised: /opt/rt/share
  // plus ../lib/librt.so becomes /opt/rt/lib/librt.so. The unknown key x is ignored.
  EXPECT_EQ(m->library_path, "/opt/rt/lib/librt.so");
  EXPECT_EQ(m->name, "Banc");
  auto bare = read_runtime_manifest(R"({"file_format_version": "1.0.0", "runtime": {"library_path": "librt.so"}})", "/x");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->library_path, "librt.so");  // left to the dynamic linker

  // Refused in turn: truncated JSON, no runtime, a runtime without a library path, an empty
  // library path, and an array at the top.
  for (const char* bad : {"{", R"({"file_format_version": "1.0.0"})", R"({"file_format_version": "1.0.0", "runtime": {}})",
                          R"({"file_format_version": "1.0.0", "runtime": {"library_path": ""}})", "[]"}) {
    auto r = read_runtime_manifest(bad, "/x");
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("manifeste OpenXR")) << r.error();
  }
}

TEST(VrRuntime, NoRuntimeTextNamesTheDeclaredRuntimeOrTheSearchedPlaces) {
  std::string text = no_runtime_text("/opt/rt/manifest.json", {});
  EXPECT_TRUE(text.starts_with(
      "\nQuorvane VR : aucun runtime OpenXR utilisable (runtime déclaré : /opt/rt/manifest.json).\n\n"
      "Pour jouer avec un Meta Quest 3 sur ce PC :\n"));
  EXPECT_NE(text.find("\n   cliquer « Définir Meta Quest Link comme runtime OpenXR actif » ;\n"), std::string::npos);
  EXPECT_NE(text.find("4. relancer : quorvane --vr --course <dossier du parcours>   (ou --range)\n\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("Autres runtimes possibles : SteamVR (avec Steam Link sur le casque), Virtual Desktop.\n"
                             "Pour essayer sans casque : quorvane --vr-sim --range\n\n"));

  // With no declared runtime, the text lists the searched places instead, in the order given and
  // separated by commas.
  std::string none = no_runtime_text(std::nullopt, {"/h/.config/openxr/1/active_runtime.json", "/etc/openxr/1/active_runtime.json"});
  EXPECT_NE(none.find("utilisable (aucun runtime déclaré : XR_RUNTIME_JSON absent et rien dans "
                      "/h/.config/openxr/1/active_runtime.json, /etc/openxr/1/active_runtime.json).\n"),
            std::string::npos);
}

// The start-up with "--vr" and no usable runtime: the real loader, the
// engine's OpenXR set, the text on the error stream and exit code 3, before
// any window. A runtime file that does not exist and one whose library
// fails to load are both named.
TEST(VrRuntimeDeathTest, NoUsableRuntimeEndsTheProcessWithCodeThree) {
  // This style starts the test program again for the child, rather than only forking, and runs the
  // test there up to the EXPECT_EXIT statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One path for the test and its re-run child (the death test style runs
  // the test again in a new process).
  fs::path broken = fs::temp_directory_path() / "quorvane-vr-broken-runtime.json";
  // The slash in ./no-such-runtime.so ties the library to the manifest's folder, so the system's
  // library search cannot find another one.
  write(broken, R"({"file_format_version": "1.0.0", "runtime": {"library_path": "./no-such-runtime.so"}})");
  for (std::string manifest : {std::string("/nonexistent/quorvane-runtime.json"), broken.string()}) {
    testing::ScopedEnv var("XR_RUNTIME_JSON", manifest);
    auto start = [] {
      engine::App app;
      app.add_plugins(engine::HeadlessPlugins{});
      engine::RenderPlugin render;
      render.window.headless = true;
      add_xr_plugins(app, VrMode::Headset, std::move(render));
      // Reached only if add_xr_plugins returns. The exit code is then 0 and not the expected 3, so
      // the check fails.
      std::fprintf(stderr, "pas de sortie\n");
      std::exit(0);
    };
    // The expected text is a regular expression matched against the error stream, hence the
    // escaped parentheses and full stop.
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(3),
                "\nQuorvane VR : aucun runtime OpenXR utilisable \\(runtime déclaré : " + manifest +
                    "\\)\\.\n\nPour jouer avec un Meta Quest 3 sur ce PC :\n");
  }
}

TEST(VrRuntime, WindowTitleGetsTheVrSuffixOnce) {
  EXPECT_EQ(vr_set_name(VrSet::Rig), "Rig");
  EXPECT_EQ(vr_set_name(VrSet::Apply), "Apply");
  std::string t = "Quorvane 0.4.0 — simulateur de golf libre";
  std::string once = vr_window_title(t);
  EXPECT_EQ(once, t + " — réalité virtuelle");
  // Applying it again changes nothing, so the suffix cannot pile up.
  EXPECT_EQ(vr_window_title(once), once);
  // A title the function does not recognise is returned as it is.
  EXPECT_EQ(vr_window_title("Autre"), "Autre");
}

}  // namespace
}  // namespace quorvane::vr
