/*
 * Checks the CSV texts made from saved rounds, their export to disk, and the loading of round
 * files, including what is reported for files that cannot be read. One sample round feeds most of
 * the tests; it holds gaps and mismatches that the export has to cope with. The export tests
 * compare whole files byte for byte against the texts from history_csv_texts, while the loading
 * tests fill the rounds folder by hand and check which files are listed, ignored or reported as
 * damaged.
 */
#include "quorvane/history/csv.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "quorvane/history/file.hpp"
#include "quorvane/history/load.hpp"
#include "quorvane/history/tests/test_util.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::shot_log;
using testing::write_bytes;

// The UTF-8 byte-order mark. It is expected once at the start of each exported file and is not
// part of the texts from history_csv_texts.
const std::string bom = "\xEF\xBB\xBF";
const std::string parties_header =
    "date;parcours;format;joueur;index;trous;total;par;fairways;fairways_possibles;greens_regulation;putts;"
    "penalites;drive_moyen_m;drive_max_m\n";
const std::string coups_header =
    "date;parcours;joueur;trou;club;lie_avant;lie_apres;putt;penalite;dans_le_trou;vitesse_balle_ms;carry_m;"
    "total_m;ecart_m\n";

RoundRecord sample_round() {
  RoundRecord r;
  r.date = "2026-03-14 09:05";
  r.course = "Golf \"A\"; Nord";
  r.format = Format::AlternateShot;
  r.pars = {4, 3, 5};
  // Two numbers for three pars. A shot at hole index 0 prints as hole 10, while index 2 has no
  // number and prints as 3, its index plus one.
  r.hole_numbers = {10, 11};
  PlayerRecord a;
  a.name = "Zoé \"Z\"";
  a.handicap = 12.34;
  a.scores = {5, std::nullopt, 4};
  a.total = 9;
  // The scores 5 and 4 against pars 4 and 5 would come to 0, so the -2 in the expected line shows
  // that the export prints the stored value and does not recompute it.
  a.to_par = -2;
  // In field order: fairways hit, fairway chances, greens in regulation, holes, putts, penalties,
  // average drive, longest drive.
  a.stats = {1, 2, 1, 2, 3, 1, 245.25, 250.0};
  PlayerRecord b;
  b.name = "Luc";
  b.handicap = 7.0;
  b.scores = {4, 3, 5};
  b.total = 12;
  b.to_par = 0;
  r.players = {a, b};

  ShotLog d = shot_log(0, 0, "DR", Lie::Tee, Lie::Fairway);
  d.ball_speed = 61.5;
  d.carry = 230.04;
  d.total = 250.05;
  d.offline = -3.26;
  ShotLog p = shot_log(2, 0, "PT", Lie::Green, std::nullopt, true);
  // 1.005 has no exact binary form and is held slightly below it, so two decimals give 1,00 and
  // not 1,01.
  p.ball_speed = 1.005;
  ShotLog far = shot_log(7, 0, "I7", Lie::Cartpath, Lie::Woods, false, 1);  // beyond hole_numbers
  ShotLog ob = shot_log(1, 1, "W3", Lie::Other, std::nullopt, false, 1);
  ShotLog nobody = shot_log(0, 5, "DR", Lie::Tee, Lie::Rough);  // no such player
  // The log mixes the players, but the expected lines are grouped by player, with log order kept
  // inside each group. The shot of player index 5 gives no line.
  r.shots = {d, ob, p, nobody, far};
  return r;
}

TEST(HistoryCsv, ExactLines) {
  const std::vector<SavedRound> rounds = {SavedRound{"1_a.json", sample_round()}};
  const HistoryCsv csv = history_csv_texts(rounds);
  // The second player has no statistics set, yet his hole count is 3, so that column comes from
  // the scores present. The first player has one empty score and gets 2. An average of 245.25 lies
  // exactly halfway and prints as 245,2, rounded to the even digit.
  EXPECT_EQ(csv.parties,
            parties_header +
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Alternate shot (foursome)\";\"Zoé \"\"Z\"\"\";12,3;2;9;-2;"
                "1;2;1;3;1;245,2;250,0\n"
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Alternate shot (foursome)\";\"Luc\";7,0;3;12;0;"
                "0;0;0;0;0;0,0;0,0\n");
  // Distances take one decimal and ball speed two, all with a decimal comma. Quotes inside a text
  // are doubled, and a missing lie_after prints as a dash.
  EXPECT_EQ(csv.coups,
            coups_header +
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Zoé \"\"Z\"\"\";10;DR;départ;fairway;0;0;0;61,50;230,0;250,1;-3,3\n"
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Zoé \"\"Z\"\"\";3;PT;green;-;1;0;1;1,00;0,0;0,0;0,0\n"
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Zoé \"\"Z\"\"\";8;I7;chemin;bois;0;1;0;0,00;0,0;0,0;0,0\n"
                "\"2026-03-14 09:05\";\"Golf \"\"A\"\"; Nord\";\"Luc\";11;W3;hors parcours;-;0;1;0;0,00;0,0;0,0;0,0\n");
}

TEST(HistoryCsv, FormatNamesAndLieTexts) {
  const std::vector<std::pair<Format, std::string>> formats = {
      {Format::StrokePlay, "Stroke play"}, {Format::MatchPlay, "Match play"},  {Format::Stableford, "Stableford"},
      {Format::Skins, "Skins"},            {Format::Scramble, "Scramble"},     {Format::BestBall, "Best ball"},
      {Format::AlternateShot, "Alternate shot (foursome)"}, {Format::Shamble, "Shamble"}};
  // This list must stay at least one entry longer than the formats, because the loop reads lies[i
  // + 1].
  const std::vector<std::pair<Lie, std::string>> lies = {
      {Lie::Tee, "départ"},  {Lie::Fairway, "fairway"}, {Lie::Rough, "rough"},  {Lie::Fringe, "avant-green"},
      {Lie::Green, "green"}, {Lie::Bunker, "bunker"},   {Lie::Woods, "bois"},   {Lie::Cartpath, "chemin"},
      {Lie::Other, "hors parcours"}};
  for (std::size_t i = 0; i < formats.size(); ++i) {
    RoundRecord r;
    r.format = formats[i].first;
    r.players = {PlayerRecord{}};
    // Each lie is written as the lie before in one pass and as the lie after in the pass before
    // it. Only the first and the last of the list appear in a single column.
    r.shots = {shot_log(0, 0, "DR", lies[i].first, lies[i + 1].first)};
    const HistoryCsv csv = history_csv_texts(std::vector<SavedRound>{SavedRound{"x.json", r}});
    EXPECT_NE(csv.parties.find(";\"" + formats[i].second + "\";"), std::string::npos) << formats[i].second;
    EXPECT_NE(csv.coups.find(";DR;" + lies[i].second + ";" + lies[i + 1].second + ";"), std::string::npos)
        << lies[i].second;
  }
}

// Text a spreadsheet would run as a formula gets a leading apostrophe inside
// its quotes; the numbers the export writes itself stay bare numbers.
TEST(HistoryCsv, FormulaTextIsDefused) {
  RoundRecord r;
  r.date = "@SUM(1+1)";
  r.course = "=HYPERLINK(\"http://x\")";
  PlayerRecord p;
  p.name = "+33 6";
  p.to_par = -3;
  p.handicap = -1.5;
  PlayerRecord tab;
  tab.name = "\tTab";
  PlayerRecord cr;
  cr.name = "\rCr";
  PlayerRecord minus;
  minus.name = "-Moins";
  r.players = {p, tab, cr, minus};
  // The same column holds a club text that starts with an equals sign and an ordinary one, so both
  // outcomes are checked: the first is quoted with an apostrophe, the second stays bare.
  r.shots = {shot_log(0, 0, "=1+1", Lie::Tee, Lie::Fairway), shot_log(0, 1, "DR", Lie::Tee, Lie::Fairway)};
  const HistoryCsv csv = history_csv_texts(std::vector<SavedRound>{SavedRound{"x.json", r}});
  EXPECT_NE(csv.parties.find("\"'@SUM(1+1)\";\"'=HYPERLINK(\"\"http://x\"\")\";\"Stroke play\";\"'+33 6\";-1,5;0;0;-3;"),
            std::string::npos)
      << csv.parties;
  for (const char* name : {"\"'\tTab\"", "\"'\rCr\"", "\"'-Moins\""}) {
    EXPECT_NE(csv.parties.find(name), std::string::npos) << name;
  }
  // Without hole_numbers, hole index 0 prints as 1.
  EXPECT_NE(csv.coups.find(";1;\"'=1+1\";départ;"), std::string::npos) << csv.coups;
  EXPECT_NE(csv.coups.find(";1;DR;départ;"), std::string::npos) << csv.coups;
}

class HistoryExport : public testing::TempHomeTest {};

TEST_F(HistoryExport, WritesBothFilesWhole) {
  const fs::path folder = data_dir() / "export";
  // Exporting no rounds is a success: it gives back the folder and leaves two files with just the
  // mark and the header line.
  auto empty = export_csv({});
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, folder);
  EXPECT_EQ(read_bytes(folder / "parties.csv"), bom + parties_header);
  EXPECT_EQ(read_bytes(folder / "coups.csv"), bom + coups_header);

  const std::vector<SavedRound> rounds = {SavedRound{"1_a.json", sample_round()}};
  ASSERT_TRUE(export_csv(rounds).has_value());
  const HistoryCsv csv = history_csv_texts(rounds);
  EXPECT_EQ(read_bytes(folder / "parties.csv"), bom + csv.parties);
  EXPECT_EQ(read_bytes(folder / "coups.csv"), bom + csv.coups);

  ASSERT_TRUE(export_csv({}).has_value());  // replaced, not appended to
  EXPECT_EQ(read_bytes(folder / "parties.csv"), bom + parties_header);
}

TEST_F(HistoryExport, Failures) {
  // A plain file occupies the place of the export folder, so the folder cannot be made and the
  // error must name it.
  write_bytes(data_dir() / "export", "a file");
  auto r = export_csv({});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("export"), std::string::npos) << r.error();

  // parties.csv written, coups.csv not writable: the first keeps its new content.
  const fs::path folder = root_ / "out";
  // A folder named coups.csv cannot be opened as a file. This fails for every user, whereas
  // permission bits would not stop a privileged one.
  fs::create_directories(folder / "coups.csv");
  const std::vector<SavedRound> rounds = {SavedRound{"1_a.json", sample_round()}};
  r = export_csv_to(folder, rounds);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("coups.csv"), std::string::npos) << r.error();
  EXPECT_EQ(read_bytes(folder / "parties.csv"), bom + history_csv_texts(rounds).parties);
}

class HistoryLoad : public testing::TempHomeTest {};

TEST_F(HistoryLoad, ListsReadableRoundFilesInPathOrder) {
  EXPECT_TRUE(load_rounds().empty());  // no folder
  fs::create_directories(rounds_dir());
  EXPECT_TRUE(load_rounds().empty());

  RoundRecord a = sample_round();
  RoundRecord b = sample_round();
  b.course = "B";
  const std::string text_a = write_round_record(a);
  // The later name is written first, so the order checked below has to come from the paths and not
  // from the order of creation.
  write_bytes(rounds_dir() / "1700000500_b.json", write_round_record(b));
  write_bytes(rounds_dir() / "1700000000_a.json", text_a);
  write_bytes(rounds_dir() / "1700000100_truncated.json", text_a.substr(0, text_a.size() / 2));
  // A complete record followed by one more brace: text after the end makes the file damaged,
  // whereas the blanks around the record further down are accepted.
  write_bytes(rounds_dir() / "1700000200_trailing.json", text_a + "\n}");
  write_bytes(rounds_dir() / "1700000300_upper.JSON", text_a);
  write_bytes(rounds_dir() / "1700000400_backup.json.bak", text_a);
  write_bytes(rounds_dir() / "1700000400_none", text_a);
  write_bytes(rounds_dir() / "1700000600_blanks.json", " \t\r\n" + text_a + "\n\n");
  // A folder whose name ends in .json must be neither loaded nor reported as damaged.
  fs::create_directories(rounds_dir() / "folder.json");

  const std::vector<SavedRound> rounds = load_rounds();
  ASSERT_EQ(rounds.size(), 3u);
  EXPECT_EQ(rounds[0].path, rounds_dir() / "1700000000_a.json");
  EXPECT_EQ(rounds[0].record, a);
  EXPECT_EQ(rounds[1].path, rounds_dir() / "1700000500_b.json");
  EXPECT_EQ(rounds[1].record.course, "B");
  EXPECT_EQ(rounds[2].path, rounds_dir() / "1700000600_blanks.json");

  // The page shows the files it cannot use as damaged, beside the others.
  const RoundsRead read = read_rounds();
  EXPECT_EQ(read.rounds, rounds);
  // Only the truncated and the trailing file count as damaged. Names with another ending,
  // upper-case .JSON included, are passed over without a report.
  ASSERT_EQ(read.damaged.size(), 2u);
  EXPECT_EQ(read.damaged[0].path, rounds_dir() / "1700000100_truncated.json");
  EXPECT_EQ(read.damaged[1].path, rounds_dir() / "1700000200_trailing.json");
  EXPECT_TRUE(read.damaged[0].error.starts_with("contenu invalide")) << read.damaged[0].error;

  write_bytes(data_dir() / "elsewhere" / "rounds", "file");
  EXPECT_TRUE(load_rounds_from(data_dir() / "elsewhere" / "rounds").empty());  // not a folder
}

TEST_F(HistoryLoad, DamagedFilesAreToldInFrench) {
  const std::string good = write_round_record(sample_round());
  fs::create_directories(rounds_dir());
  struct Case {
    std::string file, bytes, told;
  };
  // The course entry is removed from its opening quote through the next comma. This works only
  // while the sample's course name holds no comma itself.
  const auto cut = good.find("\"course\"");
  // The leading digits keep the path order equal to the order of this list, which lets the loop
  // below pair damaged[i] with cases[i].
  const std::vector<Case> cases = {
      {"1_truncated.json", good.substr(0, good.size() / 2), "contenu invalide (Erreur de syntaxe JSON ligne "},
      {"2_trailing.json", good + "\n}", "caractères en trop après la fin)"},
      {"3_no_course.json", good.substr(0, cut) + good.substr(good.find(',', cut) + 1),
       "contenu invalide (Contenu JSON invalide ligne "},
      {"4_empty.json", "", "contenu invalide (Erreur de syntaxe JSON ligne 1, colonne 0 : fin du texte inattendue)"},
  };
  for (const Case& c : cases) write_bytes(rounds_dir() / c.file, c.bytes);
  const RoundsRead read = read_rounds();
  ASSERT_EQ(read.damaged.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& error = read.damaged[i].error;
    EXPECT_NE(error.find(cases[i].told), std::string::npos) << cases[i].file << ": " << error;
    // Words an untranslated parser message would contain. "line " does not match the French "ligne
    // ", so the position text passes.
    for (const char* english : {"EOF", "while", "expected", "missing", "trailing", "line "})
      EXPECT_EQ(error.find(english), std::string::npos) << cases[i].file << ": " << error;
  }
  EXPECT_NE(read.damaged[2].error.find("champ manquant : `course`"), std::string::npos) << read.damaged[2].error;

  // A file the player may not read.
  if (!testing::read_only_folders_hold(root_ / "probe")) GTEST_SKIP() << "les droits des fichiers ne s'appliquent pas ici";
  // The four damaged files go first, so the locked one is the only entry left to report.
  for (const Case& c : cases) fs::remove(rounds_dir() / c.file);
  // The content is a valid record, so the missing read permission is the one thing that can make
  // it fail.
  write_bytes(rounds_dir() / "5_locked.json", good);
  ::chmod((rounds_dir() / "5_locked.json").c_str(), 0);
  RoundsRead locked;
  {
    // The guard lasts for this block only and is gone before the file mode is restored below.
    const testing::AsOrdinaryUser user;
    locked = read_rounds();
  }
  ::chmod((rounds_dir() / "5_locked.json").c_str(), 0644);
  ASSERT_EQ(locked.damaged.size(), 1u);
  EXPECT_EQ(locked.damaged[0].error,
            "lecture de " + (rounds_dir() / "5_locked.json").string() + " impossible : permission refusée");
}

}  // namespace
}  // namespace quorvane
