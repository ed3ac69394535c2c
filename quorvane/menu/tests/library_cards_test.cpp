/*
 * Checks the course library as its page uses it: preview loading, the card grid and its texts, and
 * the course folders added by the player. Previews go through the real path: a request queues work
 * on a task pool, and `receive_previews` later takes the result and hands it to an upload
 * function, replaced here by one that records its calls. The folder tests turn a typed text into a
 * request, apply it to the roots, and check that a rescan is due. Files live in a scratch folder
 * owned by each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/menu/library.hpp"

namespace quorvane::menu::library {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::ScratchDir;

// Drains the preview channel until nothing is pending (bounded wait).
void wait_previews(Library& lib, const PreviewUpload& upload) {
  // Sleeps 2 ms between passes, so it waits at least 4 s before giving up. It gives up silently:
  // the caller has to check the outcome.
  for (int i = 0; i < 2000 && !lib.pending.empty(); ++i) {
    receive_previews(lib, upload);
    if (!lib.pending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(LibraryPreviews, RequestReceiveAndFailure) {
  ScratchDir dir;
  const fs::path with = dir.path / "with";
  const fs::path without = dir.path / "without";
  fs::create_directories(without);
  // 960 by 10 pixels at one sample each make the 9600 values. The `without` folder exists but
  // holds no picture, which makes its load fail.
  quorvane::testing::write_png(with / "preview.png", 960, 10, 1, 8,
                               std::vector<std::uint16_t>(9600, 120));
  engine::TaskPool pool(2);
  Library lib;
  std::vector<std::pair<std::string, std::uint32_t>> uploads;
  // Stands in for the renderer: it notes name and width and numbers the textures from 1, so
  // `PreviewTexture{1}` is the first upload.
  const PreviewUpload upload = [&](const std::string& name, const course::RgbaImage& image) {
    uploads.emplace_back(name, image.width);
    return PreviewTexture{uploads.size()};
  };

  EXPECT_FALSE(preview_texture(lib, pool, with, PreviewSize::Card).has_value());
  EXPECT_FALSE(preview_texture(lib, pool, with, PreviewSize::Card).has_value());  // no second worker
  EXPECT_FALSE(preview_texture(lib, pool, without, PreviewSize::Card).has_value());
  // Three requests but two distinct keys: a key is the folder together with the size.
  EXPECT_EQ(lib.pending.size(), 2u);
  wait_previews(lib, upload);
  ASSERT_TRUE(lib.pending.empty());

  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].first, "preview:Card:" + with.string());
  // The 960 wide picture is reduced to 480 for a card.
  EXPECT_EQ(uploads[0].second, 480u);
  EXPECT_EQ(preview_texture(lib, pool, with, PreviewSize::Card), PreviewTexture{1});
  EXPECT_TRUE(lib.failed.contains(PreviewKey{without, PreviewSize::Card}));
  EXPECT_FALSE(preview_texture(lib, pool, without, PreviewSize::Card).has_value());
  EXPECT_TRUE(lib.pending.empty());  // a failed key is never asked for again

  // The backdrop size is its own key, at most 1600 wide.
  EXPECT_FALSE(preview_texture(lib, pool, with, PreviewSize::Backdrop).has_value());
  wait_previews(lib, upload);
  ASSERT_EQ(uploads.size(), 2u);
  // Already under the limit, the picture keeps its width and is not enlarged.
  EXPECT_EQ(uploads[1].second, 960u);
  EXPECT_EQ(uploads[1].first, "preview:Backdrop:" + with.string());
}

TEST(LibraryCards, LayoutAndTexts) {
  // 14 is taken off the width, then two gaps of 18 between three columns: (1014 - 14 - 36) / 3 =
  // 321.3 wide and 0.56 × 321.3 + 92 = 271.9 high. At 980 three columns would be 310 wide, and the
  // layout goes down to two.
  const CardLayout wide = card_layout(1014.0f);
  EXPECT_EQ(wide.columns, 3u);
  EXPECT_FLOAT_EQ(wide.width, (1014.0f - 14.0f - 36.0f) / 3.0f);
  EXPECT_FLOAT_EQ(wide.height, 0.56f * wide.width + 92.0f);
  const CardLayout narrow = card_layout(980.0f);
  EXPECT_EQ(narrow.columns, 2u);
  const CardRect r = card_rect(wide, 4, 10.0f, 20.0f);  // column 1, row 1
  EXPECT_FLOAT_EQ(r.x, 10.0f + wide.width + 18.0f);
  EXPECT_FLOAT_EQ(r.y, 20.0f + wide.height + 18.0f);
  // Four cards in three columns take two rows, and the gap is counted after the last row too: 2 ×
  // (271.9 + 18), about 580.
  EXPECT_FLOAT_EQ(grid_height(wide, 4), 2.0f * (wide.height + 18.0f));
  EXPECT_FLOAT_EQ(grid_height(wide, 0), 0.0f);

  CourseEntry e;
  e.holes_count = 18;
  e.par_total = 72;
  // Without tees the length reads 0 m; otherwise it is rounded to whole metres.
  EXPECT_EQ(card_info_line(e), "18 trous  ·  par 72  ·  0 m");
  e.tees = {{"Blancs", 6012.4}};
  EXPECT_EQ(card_info_line(e), "18 trous  ·  par 72  ·  6012 m");
  EXPECT_EQ(copies_pill(3), "3 copies");
  // True is the case of a search that matches nothing, where adding a course would not help; false
  // is an empty library, which offers the button.
  EXPECT_EQ(empty_texts(true).heading, "Aucun parcours ne correspond");
  EXPECT_FALSE(empty_texts(true).add_golf_button);
  EXPECT_EQ(empty_texts(false).heading, "Aucun parcours sur ce PC");
  EXPECT_TRUE(empty_texts(false).add_golf_button);
}

TEST(LibraryFolders, AddAndRefresh) {
  ScratchDir dir;
  // Spaces and tabs alone count as no folder, so no request comes out of them.
  EXPECT_FALSE(can_add_folder("   "));
  EXPECT_FALSE(add_folder_request(" \t").add_folder.has_value());
  EXPECT_EQ(found_line(4), "4 parcours trouvé(s) dans :");

  CourseRoots roots{{dir.path}};
  MenuState state;
  state.folder_text = "  /nulle/part  ";
  Library lib;
  lib.scanned = true;
  // Applying trims the text, appends the folder, empties the field and clears `scanned` so that
  // the next upkeep scans again.
  apply_folder_request(add_folder_request(state.folder_text), roots, state, lib);
  ASSERT_EQ(roots.folders.size(), 2u);
  EXPECT_EQ(roots.folders[1], fs::path("/nulle/part"));
  EXPECT_TRUE(state.folder_text.empty());
  EXPECT_FALSE(lib.scanned);
  // A missing folder is kept but not listed.
  EXPECT_EQ(listed_folders(roots.folders), (std::vector<fs::path>{dir.path}));

  lib.scanned = true;
  // A refresh without a folder clears `scanned` and leaves the roots alone.
  apply_folder_request(FolderRequest{std::nullopt, true}, roots, state, lib);
  EXPECT_FALSE(lib.scanned);
  EXPECT_EQ(roots.folders.size(), 2u);
}

TEST(LibraryFolders, AddedFoldersAreRememberedWithTheirReason) {
  ScratchDir dir;
  const fs::path plain_file = dir.path / "notes.txt";
  std::ofstream(plain_file) << "x";
  const fs::path missing = dir.path / "pas-encore";
  struct Case {
    fs::path folder;
    std::optional<std::string> problem;
  };
  // One usable folder, one that does not exist and one path that is a file. The table serves both
  // the direct check and the additions below, and its order is the order expected back.
  const Case cases[] = {
      {dir.path, std::nullopt},
      {missing, "Dossier introuvable : " + missing.string()},
      {plain_file, plain_file.string() + " n'est pas un dossier"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder_problem(c.folder), c.problem) << c.folder;

  // `dir.path` is already a root but not yet in `added`; adding it must still record it there.
  CourseRoots roots{{dir.path}, {}};
  MenuState state;
  Library lib;
  for (const Case& c : cases) {
    state.folder_text = c.folder.string();
    apply_folder_request(add_folder_request(state.folder_text), roots, state, lib);
  }
  // Unusable folders are recorded as well: a drive or folder may appear later.
  EXPECT_EQ(roots.added, (std::vector<fs::path>{dir.path, missing, plain_file}));
  // The block lists the folders that give nothing with their reason, in order.
  EXPECT_EQ(unusable_added_folders(roots),
            (std::vector<UnusableFolder>{{missing, *cases[1].problem}, {plain_file, *cases[2].problem}}));

  EXPECT_EQ(added_folder_toast(dir.path, std::nullopt), "Dossier ajouté : " + dir.path.string());
  const std::string later = added_folder_toast(missing, folder_problem(missing));
  EXPECT_TRUE(later.starts_with("Dossier introuvable : " + missing.string())) << later;
  EXPECT_NE(later.find("gardé"), std::string::npos) << later;

  // Once it is created, the folder gives its courses and leaves the list.
  fs::create_directories(missing);
  // The reasons are worked out again from the disk at each call, so creating the folder is enough,
  // with no new request.
  EXPECT_EQ(unusable_added_folders(roots), (std::vector<UnusableFolder>{{plain_file, *cases[2].problem}}));
}

}  // namespace
}  // namespace quorvane::menu::library
