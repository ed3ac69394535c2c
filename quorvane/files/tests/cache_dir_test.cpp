// The per-user cache folder from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "quorvane/files/cache_dir.hpp"
#include "quorvane/vr/tests/scoped_env.hpp"

namespace quorvane::files {
namespace {

namespace fs = std::filesystem;

using EnvValue = quorvane::testing::ScopedEnv;

// Each row gives the two variables and the folder expected from them, with std::nullopt for an
// absent variable or no folder.
TEST(CacheDirTest, FromEnvironment) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::optional<fs::path> expected;
  };
  // "relatif/cache" fails the is_absolute test, so HOME decides and the result is the same as with
  // XDG_CACHE_HOME absent.
  const Case cases[] = {
      {"/var/cache/moi", "/home/moi", fs::path("/var/cache/moi/quorvane")},
      {std::nullopt, "/home/moi", fs::path("/home/moi/.cache/quorvane")},
      {"relatif/cache", "/home/moi", fs::path("/home/moi/.cache/quorvane")},  // relative: ignored
      {"", "/home/moi", fs::path("/home/moi/.cache/quorvane")},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both variables are set up for each row, so the machine's own environment cannot change the
    // outcome.
    EnvValue xdg("XDG_CACHE_HOME", c.xdg);
    EnvValue home("HOME", c.home);
    EXPECT_EQ(cache_dir(), c.expected) << c.xdg.value_or("(absent)") << " / " << c.home.value_or("(absent)");
  }
}

}  // namespace
}  // namespace quorvane::files
