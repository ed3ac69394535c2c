// The impostor atlas kept on disk: a second start reads it instead of
// baking, any change of what the bake draws from misses, and a damaged
// file is baked again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/atomic_file.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/scene/impostor_cache.hpp"
#include "quorvane/settings/tests/temp_home.hpp"

namespace quorvane::scene::trees {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::TempDir;

// Painted once per process, on first use, and shared by the tests here. It is handed out const, so
// a test that needs a changed input has to work on a copy.
const KitPictures& painted() {
  static const KitPictures pics = paint_kit_pictures();
  return pics;
}

// The key load_or_bake_impostors is expected to use for the same pictures and photos; the tests
// need it to find the file on disk.
std::uint64_t painted_key(const SpeciesPhotos& photos = {}) {
  return impostor_bake_key(painted().shapes, photos, painted().broadleaf_atlas, painted().conifer_atlas);
}

// A log whose records are kept for the test.
struct CollectedLog {
  engine::Log log;
  // The sink holds its own shared_ptr to this vector, so records can still be added for as long as
  // the log keeps the sink, whatever the order in which the members are destroyed.
  std::shared_ptr<std::vector<engine::LogRecord>> records = std::make_shared<std::vector<engine::LogRecord>>();
  CollectedLog() {
    log.set_level(engine::LogLevel::Debug);
    log.set_sink([r = records](const engine::LogRecord& rec) { r->push_back(rec); });
  }
  // Searches for a part of the text, so a test can name the stable words of a message and leave
  // out times or paths.
  bool has(std::string_view text) const {
    for (const auto& r : *records)
      if (r.message.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(SceneVegImpostorCache, SecondLoadReadsTheCache) {
  TempDir dir;
  CollectedLog first;
  const engine::RgbaImage baked = load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &first.log);
  EXPECT_TRUE(first.has("imposteurs cuits : 1536×768 px")) << "nothing cached yet: baked";
  ASSERT_TRUE(fs::exists(impostor_cache_file(dir.path, painted_key())));
  // No temporary file may stay beside the finished one once the write is over.
  EXPECT_FALSE(fs::exists(common::temp_path_for(impostor_cache_file(dir.path, painted_key()))));

  CollectedLog second;
  const engine::RgbaImage read = load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &second.log);
  EXPECT_FALSE(second.has("imposteurs cuits")) << "the second load must not bake";
  EXPECT_TRUE(second.has("imposteurs lus en cache"));
  EXPECT_EQ(read.width, baked.width);
  EXPECT_EQ(read.height, baked.height);
  // Compared byte for byte: the cache must give back exactly what was baked, not something close
  // to it.
  EXPECT_TRUE(read.pixels == baked.pixels);

  // Without a cache folder the atlas is still baked, and is the same.
  CollectedLog none;
  const engine::RgbaImage uncached = load_or_bake_impostors(painted(), SpeciesPhotos{}, std::nullopt, &none.log);
  EXPECT_TRUE(none.has("imposteurs cuits"));
  EXPECT_TRUE(uncached.pixels == baked.pixels);
}

TEST(SceneVegImpostorCache, KeyFollowsEveryBakeInput) {
  const KitPictures& p = painted();
  const std::uint64_t base = impostor_bake_key(p.shapes, SpeciesPhotos{}, p.broadleaf_atlas, p.conifer_atlas);
  // Equal inputs must give an equal key, or no later start would ever find its file.
  EXPECT_EQ(base, impostor_bake_key(p.shapes, SpeciesPhotos{}, p.broadleaf_atlas, p.conifer_atlas));

  engine::RgbaImage photo = filled_image(4, 4, {10, 120, 20, 255});
  engine::RgbaImage photo_changed = photo;
  // Byte 5 is the green of the second pixel, raised from 120 to 121: the smallest change a photo
  // can have.
  photo_changed.pixels[5] = 121;
  engine::RgbaImage painted_changed = p.broadleaf_atlas;
  // Flips the lowest bit of the green of pixel 1000, again a single byte in a whole atlas.
  painted_changed.pixels[4 * 1000 + 1] ^= 1;

  struct Case {
    const char* what;
    // A function rather than a value, so that the inputs are built inside the loop; the cases
    // borrow the pictures above by reference, which have to outlive it.
    std::function<std::uint64_t()> key;
  };
  const auto with_photos = [&](const SpeciesPhotos& photos) {
    return impostor_bake_key(p.shapes, photos, p.broadleaf_atlas, p.conifer_atlas);
  };
  // Works on a copy of the shapes, because painted() is shared with the other tests and a change
  // there would shift their keys.
  const auto with_shapes = [&](const std::function<void(std::vector<TreeShape>&)>& change) {
    std::vector<TreeShape> shapes = p.shapes;
    change(shapes);
    return impostor_bake_key(shapes, SpeciesPhotos{}, p.broadleaf_atlas, p.conifer_atlas);
  };
  const Case cases[] = {
      {"foliage photo", [&] { SpeciesPhotos s; s.foliage[1] = &photo; return with_photos(s); }},
      {"bark photo mean", [&] { SpeciesPhotos s; s.bark_mean[3] = glm::vec3(0.2f); return with_photos(s); }},
      {"painted leaf atlas", [&] { return impostor_bake_key(p.shapes, SpeciesPhotos{}, painted_changed, p.conifer_atlas); }},
      {"stretch", [&] { return with_shapes([](auto& s) { s[4].stretch += 0.01f; }); }},
      {"leaf card", [&] { return with_shapes([](auto& s) { s[7].cards[3].size *= 1.1f; }); }},
      {"branch radius", [&] { return with_shapes([](auto& s) { s[0].branches[0].radii[0] += 0.001f; }); }},
      {"shape count", [&] { return with_shapes([](auto& s) { s.pop_back(); }); }},
  };
  // Each case alters one input and leaves the others at their base values, so a failure names the
  // input the key has missed. A new bake input needs a new case here.
  for (const Case& c : cases) EXPECT_NE(c.key(), base) << c.what;

  // Two photos differing in one byte give two keys.
  SpeciesPhotos a, b;
  a.foliage[0] = &photo;
  b.foliage[0] = &photo_changed;
  EXPECT_NE(with_photos(a), with_photos(b));
}

TEST(SceneVegImpostorCache, ChangedInputMissesTheCacheAndKeepsTheOtherAtlas) {
  TempDir dir;
  (void)load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, nullptr);
  SpeciesPhotos darker;
  // One bark mean is enough to change the key and so the file name.
  darker.bark_mean[0] = glm::vec3(0.05f);
  CollectedLog log;
  (void)load_or_bake_impostors(painted(), darker, dir.path, &log.log);
  EXPECT_TRUE(log.has("imposteurs cuits"));
  // One file per key: the second bake was written beside the first, not over it.
  EXPECT_EQ(impostor_cache_files(dir.path).size(), 2u);
  // Back to the first pictures (another graphics level, say): read, not baked.
  CollectedLog back;
  (void)load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &back.log);
  EXPECT_FALSE(back.has("imposteurs cuits"));
  EXPECT_TRUE(back.has("imposteurs lus en cache"));
}

TEST(SceneVegImpostorCache, OnlyTheNewestAtlasesAreKept) {
  TempDir dir;
  const engine::RgbaImage atlas = filled_image(2, 2, {1, 2, 3, 255});
  // An hour back keeps the stamps set below in the past, so that a file written or read during the
  // test counts as newer than any of them.
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Atlases written a minute apart, the first read back last; and the
  // single file of older games.
  for (std::uint64_t key = 1; key <= impostor_cache_slots; ++key) {
    write_impostor_cache(dir.path, key, atlas, nullptr);
    fs::last_write_time(impostor_cache_file(dir.path, key), t0 + std::chrono::minutes(key));
  }
  // Key 1 has the oldest stamp, t0 + 1 min. Reading it must move it to the front of the order,
  // which leaves key 2, at t0 + 2 min, as the next to go.
  ASSERT_TRUE(read_impostor_cache(dir.path, 1, nullptr));
  ASSERT_TRUE(files::write_file_whole(dir.path / "imposteurs" / "arbres.bin", {encode_impostor_cache(9, atlas)}));

  // One atlas more than there are slots. This relies on 7 being above impostor_cache_slots: within
  // the slots it would replace an atlas instead of adding one, and key 2 would stay. The check on
  // key 3 likewise needs at least three slots.
  write_impostor_cache(dir.path, 7, atlas, nullptr);
  std::vector<fs::path> kept = impostor_cache_files(dir.path);
  ASSERT_EQ(kept.size(), impostor_cache_slots);
  // The list runs from newest to oldest: the atlas just written, then the one just read.
  EXPECT_EQ(kept[0], impostor_cache_file(dir.path, 7));
  EXPECT_EQ(kept[1], impostor_cache_file(dir.path, 1)) << "read last: kept";
  EXPECT_FALSE(fs::exists(impostor_cache_file(dir.path, 2))) << "the oldest goes";
  EXPECT_TRUE(fs::exists(impostor_cache_file(dir.path, 3)));
  EXPECT_FALSE(fs::exists(dir.path / "imposteurs" / "arbres.bin"));
  EXPECT_TRUE(read_impostor_cache(dir.path, 7, nullptr));
}

TEST(SceneVegImpostorCache, DecodeRejectsDamage) {
  engine::RgbaImage atlas = filled_image(3, 2, {1, 2, 3, 255});
  // One odd byte, so that the pixels are not a plain repeat and a shifted read would not compare
  // equal.
  atlas.pixels[7] = 9;
  const std::string good = encode_impostor_cache(42, atlas);
  const auto read = decode_impostor_cache(good, 42);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->width, 3u);
  EXPECT_EQ(read->height, 2u);
  EXPECT_TRUE(read->pixels == atlas.pixels);

  // Flips a single bit of a copy. The exclusive or makes sure the byte differs from before,
  // whatever its value was.
  const auto flipped = [&](std::size_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x40);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t key;
    const char* error;
  };
  // The expected text tells which check must answer. Byte 0 belongs to the tag, byte 8 to the
  // version and byte 30 to the pixels, where just the checksum can notice. A file cut by 3 bytes
  // or longer by 1 is refused for its length, and so is an absurd size in the header, which must
  // not lead to a read past the end.
  const Case cases[] = {
      {"other key", good, 43, "fait pour d'autres modèles ou réglages"},
      {"empty", "", 42, "ce n'est pas un fichier d'imposteurs"},
      {"tag", flipped(0), 42, "ce n'est pas un fichier d'imposteurs"},
      {"version", flipped(8), 42, "version"},
      {"pixel", flipped(30), 42, "somme de contrôle fausse"},
      {"checksum", flipped(good.size() - 1), 42, "somme de contrôle fausse"},
      {"truncated", good.substr(0, good.size() - 3), 42, "octets au lieu de"},
      {"longer", good + "x", 42, "octets au lieu de"},
      {"huge size", [&] { std::string s = good; s[23] = '\x7f'; return s; }(), 42, "octets au lieu de"},
  };
  for (const Case& c : cases) {
    const auto r = decode_impostor_cache(c.bytes, c.key);
    // Has to be an assert, since error() is read just below and exists for a failed decode alone.
    ASSERT_FALSE(r) << c.what;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.what << ": " << r.error();
  }
}

TEST(SceneVegImpostorCache, DamagedFileIsBakedAgain) {
  TempDir dir;
  const engine::RgbaImage baked = load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, nullptr);
  const fs::path file = impostor_cache_file(dir.path, painted_key());
  std::string bytes = *files::read_file_whole(file);
  // The pixels take 1536 × 768 × 4 bytes, about 4.7 million, so the middle of the file falls among
  // them and the checksum has to catch the change.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
  ASSERT_TRUE(files::write_file_whole(file, {bytes}));

  CollectedLog log;
  const engine::RgbaImage again = load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &log.log);
  EXPECT_TRUE(log.has("somme de contrôle fausse")) << "the damage is logged";
  EXPECT_TRUE(log.has("imposteurs cuits"));
  EXPECT_TRUE(again.pixels == baked.pixels);
  // The bake replaced the damaged file: the next load reads it.
  CollectedLog next;
  (void)load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &next.log);
  EXPECT_FALSE(next.has("imposteurs cuits"));

  // A folder where the file should be: logged, baked, never a crash.
  fs::remove(file);
  // A folder at this path can be neither read as a file nor replaced by one, so reading and
  // writing both fail. The atlas must still come back, equal to the first.
  fs::create_directories(file);
  CollectedLog blocked;
  const engine::RgbaImage blocked_atlas = load_or_bake_impostors(painted(), SpeciesPhotos{}, dir.path, &blocked.log);
  EXPECT_TRUE(blocked.has("imposteurs cuits"));
  EXPECT_TRUE(blocked_atlas.pixels == baked.pixels);
}

}  // namespace
}  // namespace quorvane::scene::trees
