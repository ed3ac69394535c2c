// The photo-texture loading path on small generated images (the repository
// ships no photographs), and the tree mesh files' guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/scene/gfx_load.hpp"
#include "quorvane/scene/tests/veg_fixture.hpp"
#include "quorvane/scene/treemodels_loader.hpp"

namespace quorvane::scene {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ScratchDir;

using vegtest::Collect;
using vegtest::png;
using vegtest::write_asset_folder;

struct Loaded {
  gfx::GfxAssets assets;
  // Counts the uploads and supplies the handle ids. The first id is 1, so image n in the list has
  // id n + 1.
  int uploads = 0;
  // Copies in upload order, which lets tests inspect the pixels after the load has finished.
  std::vector<engine::Image> images;
};

// Runs the real loader with a callback in place of the graphics upload. Level 0 limits photos to
// 512 pixels and level 1 to 1024. Each upload gets a new id, so two slots with the same id would
// share one texture.
Loaded load(const fs::path& root, std::uint8_t level, Collect& c) {
  Loaded out;
  out.assets = gfx::load_from_root(root, level, &c.log, [&](const Texture& t) {
    out.images.push_back(t.image);
    return engine::ImageHandle{static_cast<std::uint32_t>(++out.uploads)};
  });
  return out;
}

TEST(VegAssetsTest, EveryFileOfTheTableLoads) {
  ScratchDir dir;
  write_asset_folder(dir.path);
  Collect c;
  Loaded l = load(dir.path, 1, c);
  ASSERT_TRUE(l.assets.terrain);
  EXPECT_EQ(l.images.front().layers, 7u);
  EXPECT_TRUE(l.images.front().array);
  EXPECT_EQ(l.images.front().width, 1024u) << "chaque photo portée à 1024 px en Moyen";
  // A side of 1024 halves ten times to reach 1, which makes 11 levels.
  EXPECT_EQ(l.images.front().levels.size(), 11u);
  EXPECT_FLOAT_EQ(l.assets.terrain->layers[5][3], 3.2f);
  for (std::size_t s = 0; s < gfx::species_slots; ++s) {
    EXPECT_TRUE(l.assets.bark[s]) << s;
    EXPECT_TRUE(l.assets.leaves[s]) << s;
    ASSERT_TRUE(l.assets.leaf_images[s]);
    EXPECT_EQ(l.assets.leaf_images[s]->width, 1024u);
  }
  EXPECT_EQ(l.assets.bark[0]->second.image.id != l.assets.bark[1]->second.image.id, true) << "chaque emplacement a sa copie";
  ASSERT_TRUE(l.assets.grass_atlas);
  ASSERT_EQ(l.assets.grass_cells.size(), 2u);
  // The atlas has four columns and two rows, so column 2 spans u from 0.5 to 0.75 and row 1 spans
  // v from 0.5 to 1.
  EXPECT_EQ(l.assets.grass_cells[0].uv, (std::array<float, 4>{0.5f, 0.5f, 0.75f, 1.0f})) << "cellule 6 : colonne 2, rangée 1";
  EXPECT_EQ(l.assets.grass_cells[1].kind, 2) << "8 bits de poids faible";
  // Two terrain arrays, two bark images and one leaf image for each of five slots, and the grass
  // atlas: 18 in all.
  EXPECT_EQ(l.uploads, 2 + 10 + 5 + 1);
  EXPECT_TRUE(c.saw("textures photo chargées depuis ")) << (c.lines->empty() ? "" : c.lines->back());
  EXPECT_TRUE(c.saw(std::string("textures photo chargées depuis ") + dir.path.string()));
  // Bark normal maps keep two channels.
  bool rg = false;
  for (const engine::Image& im : l.images) rg = rg || im.format == engine::ImageFormat::Rg8Unorm;
  EXPECT_TRUE(rg);
}

// The workers put each layer's mip chain straight into the arrays: every
// level of a layer holds what its own chain has there, and its mean colour
// is that of its photo.
TEST(VegAssetsTest, TerrainLayersSitInTheirPlaceAtEveryLevel) {
  ScratchDir dir;
  write_asset_folder(dir.path);
  Collect c;
  Loaded l = load(dir.path, 0, c);
  ASSERT_TRUE(l.assets.terrain);
  // The colour array is uploaded first and is sRGB. The second holds data rather than colour, so
  // it must not go through the sRGB curve.
  const engine::Image& colour = l.images.at(0);
  const engine::Image& nh = l.images.at(1);
  ASSERT_EQ(colour.format, engine::ImageFormat::Rgba8Srgb);
  ASSERT_EQ(nh.format, engine::ImageFormat::Rgba8Unorm);
  // The first layer, one from the middle and the last are enough to reveal a wrong offset or
  // order.
  for (std::uint32_t layer : {0u, 4u, 6u}) {
    // The position in this list is the layer's index in the arrays, so its order must match the
    // loader's.
    const char* word = std::array{"green", "fairway", "rough", "sand", "dirt", "forest", "path"}[layer];
    for (const bool is_colour : {true, false}) {
      const fs::path file = dir.path / "textures/terrain" / (std::string(word) + (is_colour ? "_color.jpg" : "_nh.jpg"));
      // The size must be the one used at level 0, otherwise the chains could not be compared byte
      // by byte.
      const auto image = gfx::load_image(file, 512, nullptr);
      ASSERT_TRUE(image);
      const MipChain chain = build_mip_chain(image->pixels, image->width, image->height);
      const engine::Image& array = is_colour ? colour : nh;
      ASSERT_EQ(array.levels.size(), chain.levels);
      // The chain stores its levels back to back, and this is the byte where the current one
      // starts.
      std::size_t from = 0;
      for (std::size_t lv = 0; lv < array.levels.size(); ++lv) {
        // A level of the array holds the seven layers one after another in equal shares. At 512
        // pixels a share is 512 x 512 x 4 = 1048576 bytes, so layer 4 starts at byte 4194304.
        const std::size_t bytes = array.levels[lv].size() / 7;
        ASSERT_TRUE(std::equal(chain.bytes.begin() + long(from), chain.bytes.begin() + long(from + bytes),
                               array.levels[lv].begin() + long(bytes * layer)))
            << word << " niveau " << lv;
        from += bytes;
      }
      if (is_colour) {
        const auto mean = gfx::mean_linear_colour(*image);
        // Only the first three values are the mean colour; the fourth is set separately for each
        // layer.
        for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(l.assets.terrain->layers[layer][ch], mean[ch]) << word;
      }
    }
  }
}

// Spoils five files in one folder and loads it once, which also shows that one failure does not
// stop the others from being handled.
TEST(VegAssetsTest, MissingCorruptOversizedAndWrongSizedFiles) {
  ScratchDir dir;
  write_asset_folder(dir.path);
  const fs::path t = dir.path / "textures";
  fs::remove(t / "terrain/sand_nh.jpg");                       // missing
  std::ofstream(t / "trees/bark_pine_color.jpg") << "pas une image";  // corrupt
  png(t / "trees/leaves_birch.png", 600, 400, 4);              // wrong size: resampled
  // A header that lies: a PNG claiming 1 000 000 × 1 000 000 pixels.
  {
    png(t / "trees/leaves_conifer.png", 4, 4, 4);
    // Opening for both reading and writing keeps the existing bytes. The enclosing block closes
    // the file, so the change is on disk before the load.
    std::fstream f(t / "trees/leaves_conifer.png", std::ios::in | std::ios::out | std::ios::binary);
    const unsigned char big[8] = {0x00, 0x0f, 0x42, 0x40, 0x00, 0x0f, 0x42, 0x40};
    // A PNG starts with 8 signature bytes, then a 4-byte length and a 4-byte chunk name, so the
    // width begins at byte 16. Width and height are big-endian, and 0x000f4240 is 1000000.
    f.seekp(16);
    f.write(reinterpret_cast<const char*>(big), 8);
  }
  std::ofstream(t / "grass/tufts_photo.json") << R"({"cols": 2, "rows": 2, "cells": [{"cell": 0, "size": 0.3, "kind": 1}]})";
  Collect c;
  Loaded l = load(dir.path, 0, c);
  // Terrain is all or nothing: one lost layer file discards the whole set, whereas bark and leaves
  // fail slot by slot.
  EXPECT_FALSE(l.assets.terrain) << "un fichier manquant : terrain procédural";
  EXPECT_TRUE(c.saw("textures du terrain incomplètes dans " + t.string() + " : terrain procédural"));
  EXPECT_TRUE(c.saw("texture illisible " + (t / "terrain/sand_nh.jpg").string() + " : "));
  EXPECT_TRUE(c.saw("texture illisible " + (t / "trees/bark_pine_color.jpg").string() + " : "));
  EXPECT_FALSE(l.assets.bark[3]) << "écorce illisible : emplacement vide";
  // The slot still has a tint, so there is a colour to use without the photo.
  EXPECT_FLOAT_EQ(l.assets.bark_tint[3][0], 0.12f);
  EXPECT_TRUE(l.assets.bark[0]);
  ASSERT_TRUE(l.assets.leaf_images[2]);
  EXPECT_EQ(l.assets.leaf_images[2]->width, 512u) << "600 × 400 ramené à 512 × 512 en Bas";
  EXPECT_EQ(l.assets.leaf_images[2]->height, 512u);
  EXPECT_FALSE(l.assets.leaves[3]) << "en-tête mensonger : refusé sans plantage";
  // Slots 3 and 4 both take their leaves from the conifer file, so both end up empty.
  EXPECT_FALSE(l.assets.leaves[4]);
  EXPECT_TRUE(c.saw("texture illisible " + (t / "trees/leaves_conifer.png").string() + " : "));
  // The file lists one cell and the fallback has eight, so the count proves the switch; the size
  // of 0.30 is the same in both.
  ASSERT_EQ(l.assets.grass_cells.size(), 8u) << "liste impaire : l'atlas de secours";
  EXPECT_EQ(l.assets.grass_cells[0], l.assets.grass_cells[1]);
  EXPECT_FLOAT_EQ(l.assets.grass_cells[0].size, 0.30f);
}

TEST(VegAssetsTest, NoAssetFolderMeansProcedural) {
  ScratchDir dir;
  ::setenv("QUORVANE_ASSETS", dir.path.c_str(), 1);
  // The next candidate depends on the machine, so the test can only say which folder it is not.
  // The variable holds for the whole process and is therefore unset again before the test ends.
  EXPECT_NE(gfx::asset_root(), std::optional<fs::path>(dir.path)) << "sans dossier textures : le candidat suivant";
  fs::create_directories(dir.path / "textures");
  EXPECT_EQ(gfx::asset_root(), dir.path);
  ::unsetenv("QUORVANE_ASSETS");
  // Keeps the first two bytes of every four.
  EXPECT_EQ(gfx::rg_of_rgba(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}), (std::vector<std::uint8_t>{1, 2, 5, 6}));
}

// --- tree mesh files -------------------------------------------------------

void put_u32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// Copies the four bytes in the machine's own order.
void put_f32(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// One part: lod, leaves, wood, three vertices, one triangle.
std::string part(std::uint8_t lod, std::uint8_t leaves, std::uint8_t wood, std::uint32_t last_index = 2) {
  // A part is 12 bytes of header, three vertices of 32 bytes and three indices of 4, 120 bytes in
  // all. last_index exists so that a test can point past the three vertices, whose valid indices
  // are 0 to 2.
  std::string s{char(lod), char(leaves), char(wood), 0};
  put_u32(s, 3);
  put_u32(s, 3);
  for (int v = 0; v < 3; ++v) {
    put_f32(s, float(v));
    put_f32(s, float(v) * 2.0f);
    put_f32(s, 0.0f);
    // Built as a string object because the bytes are zero; a plain literal would end at the first
    // one.
    s += std::string{0, 0, 0, 0};                      // normal (0, 0, 0): up
    s += std::string{char(127), 0, 0, char(0x80)};     // tangent +x, sign −1
    put_f32(s, 0.5f);
    put_f32(s, 0.25f);
    // Amplitude is stored in thousandths, so 1500 reads back as 1.5. Phase is a fraction of 65535,
    // so the largest value reads back as 1.
    const std::uint16_t amp = 1500, phase = 65535;
    s.append(reinterpret_cast<const char*>(&amp), 2);
    s.append(reinterpret_cast<const char*>(&phase), 2);
  }
  put_u32(s, 0);
  put_u32(s, 1);
  put_u32(s, last_index);
  return s;
}

// Writes the given count without comparing it to the parts, so that a test can make the header
// lie.
std::string file(std::uint32_t count, const std::vector<std::string>& parts) {
  std::string s = "QRB2";
  put_u32(s, count);
  for (const auto& p : parts) s += p;
  return s;
}

TEST(VegAssetsTest, MeshFilesAreCheckedBeforeUse) {
  using treemodels::MeshFileError;
  // Bytes after the last announced part are ignored and do not count as an error.
  auto good = treemodels::decode_mesh_file(file(2, {part(0, 0, 0), part(1, 1, 0)}) + "reste ignoré");
  ASSERT_TRUE(good);
  ASSERT_EQ(good->size(), 2u);
  const engine::Mesh& m = (*good)[0].mesh;
  EXPECT_EQ(m.normals[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(m.tangents[0], glm::vec4(1, 0, 0, -1));
  EXPECT_FLOAT_EQ(m.uvs1[0].x, 1.5f);
  EXPECT_FLOAT_EQ(m.uvs1[0].y, 1.0f);
  EXPECT_EQ((*good)[1].leaves, 1);

  const std::string whole = file(1, {part(0, 0, 0)});
  struct Case {
    std::string name;
    std::string bytes;
    MeshFileError error;
  };
  std::string lying = file(1, {part(0, 0, 0)});
  // The vertex count follows 8 bytes of file header and the part's 4 flag bytes. At 32 bytes a
  // vertex this value asks for about 137 GB, so it has to be checked against the file's length
  // before memory is reserved.
  lying[8 + 4] = char(0xff);  // a vertex count far beyond the file
  lying[8 + 5] = char(0xff);
  lying[8 + 6] = char(0xff);
  lying[8 + 7] = char(0xff);
  // Cutting at 14 lands inside the first part's vertex count, and cutting one byte off the end
  // spoils only the last index. An index of 3 fits the file but not the vertices, hence a
  // different error.
  const std::vector<Case> cases{
      {"vide", "", MeshFileError::UnknownFormat},
      {"trop court", "QRB", MeshFileError::UnknownFormat},
      {"autre signature", "GLTF" + whole.substr(4), MeshFileError::UnknownFormat},
      {"tronqué dans l'en-tête", whole.substr(0, 14), MeshFileError::Truncated},
      {"tronqué dans les indices", whole.substr(0, whole.size() - 1), MeshFileError::Truncated},
      {"nombre de parties mensonger", file(0xffffffffu, {part(0, 0, 0)}), MeshFileError::Truncated},
      {"nombre de sommets mensonger", lying, MeshFileError::Truncated},
      {"indice hors des sommets", file(1, {part(0, 0, 0, 3)}), MeshFileError::BadIndex},
  };
  for (const Case& c : cases) {
    auto r = treemodels::decode_mesh_file(c.bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  EXPECT_EQ(treemodels::mesh_file_error_text(MeshFileError::UnknownFormat), "format inconnu");
}

TEST(VegAssetsTest, ImpostorRecordOfAModel) {
  treemodels::ModelDesc d;
  d.height = 12.0f;
  d.impostor.frames = 8;
  d.impostor.center = {0.0f, 6.0f, 0.0f};
  d.impostor.radius = 7.0f;
  auto parts = treemodels::decode_mesh_file(file(2, {part(1, 0, 0), part(2, 0, 0)}));
  ASSERT_TRUE(parts);
  const auto extent = treemodels::impostor_extent(*parts, {0.0f, 6.0f, 0.0f});
  ASSERT_TRUE(extent) << "la partie de lod 2 ne compte pas, celle de lod 1 oui";
  // The vertices are (0, 0), (1, 2) and (2, 4) in x and y. From the centre at height 6, the
  // farthest is 2 sideways and 6 vertically.
  EXPECT_FLOAT_EQ(extent->x, 2.0f);
  EXPECT_FLOAT_EQ(extent->y, 6.0f);
  const ImpostorParams high = treemodels::impostor_params(d, 1024, extent, 2);
  // 8 frames a side, the inverse 1/8, 1024 / 8 = 128 pixels per frame, and the model's height.
  EXPECT_EQ(high.frames, glm::vec4(8.0f, 0.125f, 128.0f, 12.0f));
  EXPECT_EQ(high.lod, glm::vec4(0.0f, 220.0f, 0.0f, 0.0f));
  // The measured 2.0 gets a margin of 8 percent.
  EXPECT_FLOAT_EQ(high.extent.x, 2.16f);
  const ImpostorParams ultra = treemodels::impostor_params(d, 1024, std::nullopt, 3);
  EXPECT_EQ(ultra.lod, glm::vec4(75.0f, 300.0f, 0.0f, 0.0f));
  // Without a measured extent the radius serves for both directions, with no margin added.
  EXPECT_EQ(ultra.extent, glm::vec4(7.0f, 7.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace quorvane::scene
