/*
 * Checks the naming rules, the water level given to hazards, the assembled package record and the
 * attribution text. A shared fixture describes a one-hole course and turns it into an assembly
 * input; tests adjust that input or the fixture, assemble a package and compare its fields. The
 * attribution test goes one step further and renders the package as text. French warnings and
 * headings are compared as exact strings, so a change of wording in the code under test has to be
 * repeated here.
 */
#include "lindoveau/assemble.hpp"

#include <gtest/gtest.h>

#include "lindoveau/build_folder.hpp"
#include "lindoveau/credits.hpp"

namespace lindoveau::build {
namespace {

using fetch::Provider;
using vask::Point2;

// Coordinates are shown with three decimals, and the sign becomes a letter: S for a negative
// latitude, O (ouest) for a negative longitude. A course name joins the golf and course names when
// both exist, uses whichever is present otherwise, and falls back to the OSM reference.
TEST(Assemble, Names) {
  EXPECT_EQ(public_name(48.8566, 2.2950), "Parcours 48.857°N 2.295°E");
  EXPECT_EQ(public_name(-33.4, -70.6), "Parcours 33.400°S 70.600°O");
  const osm::OsmRef ref{osm::OsmKind::Way, 123456};
  EXPECT_EQ(course_name("Golf du Lac", "parcours reconstitué 2", ref), "Golf du Lac — parcours reconstitué 2");
  EXPECT_EQ(course_name("Golf du Lac", std::nullopt, ref), "Golf du Lac");
  EXPECT_EQ(course_name(std::nullopt, "Rouge", ref), "Rouge");
  EXPECT_EQ(course_name(std::nullopt, std::nullopt, ref), "Golf way/123456");
  EXPECT_EQ(provider_country(Provider::Gsi), "JP");
  EXPECT_FALSE(provider_country(Provider::Copernicus));
  EXPECT_EQ(provider_vertical_datum(Provider::IgnEs), "REDNAP (Alicante)");
  EXPECT_EQ(provider_vertical_datum(Provider::Bayern), "DHHN2016");
}

TEST(Assemble, WaterLevelByVotes) {
  // 10 × 10 grid of 1 m cells, x 0..10, y 0..10. Pond A on columns 0..5, pond B on 6..9.
  const raster::GridSpec spec{10, 10, 1.0, 0.0, 10.0};
  shaping::ShapedWater a{1.5, {}};
  shaping::ShapedWater b{2.5, {}};
  shaping::ShapedWater stream{std::nullopt, {}};
  for (std::size_t r = 0; r < 10; ++r) {
    // Cells are row-major indices, so column c of row r is r * 10 + c.
    for (std::size_t c = 0; c < 10; ++c) (c < 6 ? a : b).cells.push_back(r * 10 + c);
  }
  // The stream has no level, and its row 0 cells also belong to the ponds.
  for (std::size_t c = 0; c < 10; ++c) stream.cells.push_back(c);  // not indexed
  const std::vector<shaping::ShapedWater> water{a, b, stream};
  // The ring spans x 4.5 to 9.9, which is 1.5 m of pond A's width against 3.9 m of pond B's, so
  // B's level of 2.5 wins.
  features::HazardRing ring{
      {{4.5, 1.5}, {9.9, 1.5}, {9.9, 8.9}, {4.5, 8.9}}, 1, vask::HazardKind::PenaltyRed, vask::Provenance::Osm};
  EXPECT_EQ(hazard_water_level(ring, water, spec), 2.5);
  // Now 5.5 m of A against 1.9 m of B, so the answer flips to 1.5.
  ring.ring = {{0.5, 1.5}, {7.9, 1.5}, {7.9, 8.9}, {0.5, 8.9}};
  EXPECT_EQ(hazard_water_level(ring, water, spec), 1.5);
  // Same ring over the same water: the hazard kind alone removes the level.
  ring.kind = vask::HazardKind::Bunker;
  EXPECT_FALSE(hazard_water_level(ring, water, spec));
  ring.kind = vask::HazardKind::PenaltyYellow;
  ring.ring = {{20.0, 20.0}, {30.0, 20.0}, {30.0, 30.0}};  // off the grid
  EXPECT_FALSE(hazard_water_level(ring, water, spec));
  ring.ring.clear();
  EXPECT_FALSE(hazard_water_level(ring, water, spec));
}

// Owns the data behind an assembly input. Its provenance values are picked so that the inferred
// par and the estimated handicap, tee and pin each bring out a warning.
struct Fixture {
  raster::FloatGrid relief;
  std::vector<infer::InferredHole> holes;
  std::vector<features::HazardRing> hazards;
  std::vector<std::optional<Point2>> drops;
  bounds::CourseBounds oob;
  std::vector<std::string> notes{"note relief"};

  Fixture() {
    relief.spec = {2, 2, 1.0, 0.0, 2.0};
    // The lowest and highest values are the ones that input() passes as lowest and highest.
    relief.values = {31.234f, 40.0f, 50.0f, 57.001f};
    infer::InferredHole h;
    h.number = 1;
    h.par = 4;
    h.par_source = vask::Provenance::Inferred;
    h.handicap = 1;
    h.handicap_source = vask::Provenance::Estimated;
    h.green = {{1.0, 1.0}, {1.5, 1.0}, {1.5, 1.5}};
    h.path = {{0.2, 0.2}, {1.2, 1.2}};
    h.tees = {infer::InferredTee{"T1", std::nullopt, {0.2, 0.2}, 150.0, vask::Provenance::Estimated}};
    h.pins = {infer::InferredPin{{1.2, 1.2}, vask::PinDay::Thursday, vask::Provenance::Estimated}};
    holes = {h};
    hazards = {features::HazardRing{{{0, 0}, {1, 0}, {1, 1}}, 1, vask::HazardKind::PenaltyRed, vask::Provenance::Osm},
               features::HazardRing{{{0, 0}, {1, 0}, {1, 1}}, 2, vask::HazardKind::Bunker, vask::Provenance::Osm}};
    // Runs parallel to hazards: the penalty area has a drop point, the bunker has none.
    drops = {Point2{0.5, 0.2}, std::nullopt};
    // The 0.001 shows the rounding of polygon coordinates; the package must hold 0.0.
    oob.polygon = {{0.001, 0.0}, {2.0, 0.0}, {2.0, 2.0}};
  }

  // The input points at relief and oob inside this fixture, so the fixture must outlive both the
  // input and the assembly call.
  AssemblyInput input(Provider provider) const {
    AssemblyInput in;
    in.osm_ref = {osm::OsmKind::Way, 7};
    in.golf_name = "Golf du Lac";
    in.provider = provider;
    in.origin_lat = 46.5;
    in.origin_lon = 6.6;
    in.relief = &relief;
    in.lowest = 31.234;
    in.highest = 57.001;
    in.hazards = hazards;
    in.holes = holes;
    in.bounds = &oob;
    in.drop_zones = drops;
    in.notes = notes;
    in.generated_at = "2028-02-29T23:59:59Z";
    return in;
  }
};

// Goes through the package for the plainest input: no imagery, mesh or canopy, and a provider
// without a country.
TEST(Assemble, PackageRecords) {
  const Fixture f;
  const auto p = assemble_package(f.input(Provider::Copernicus));
  EXPECT_EQ(p.format, "vask");
  EXPECT_EQ(p.generator.name, "lindoveau");
  EXPECT_EQ(p.generator.version, "0.4.0");
  EXPECT_EQ(p.course.name, "Golf du Lac");
  EXPECT_EQ(p.course.facility_name, "Golf du Lac");
  EXPECT_EQ(p.course.osm_ref, "way/7");
  EXPECT_FALSE(p.course.country);
  EXPECT_EQ(p.course.holes_count, 1u);
  EXPECT_EQ(p.course.par_total, 4u);
  EXPECT_EQ(p.frame.vertical_datum, "EGM2008");
  EXPECT_EQ(p.frame.projection, "local_tangent_plane");
  // The range is rounded outward to centimetres so that it still encloses the relief: 31.234 goes
  // down to 31.23 and 57.001 goes up to 57.01.
  EXPECT_EQ(p.terrain.min_z, 31.23);
  EXPECT_EQ(p.terrain.max_z, 57.01);
  EXPECT_FALSE(p.terrain.ortho);
  EXPECT_FALSE(p.terrain.mesh);
  // Mean of the four relief cells, 178.235 / 4 = 44.559, and not the midpoint of the extremes,
  // which would be 44.12.
  EXPECT_EQ(p.conditions.altitude_m, 44.56);
  EXPECT_EQ(p.surfaces.size(), 12u);
  ASSERT_EQ(p.hazards.size(), 2u);
  EXPECT_TRUE(p.hazards[0].drop_zone.has_value());
  EXPECT_FALSE(p.hazards[1].drop_zone.has_value());
  ASSERT_TRUE(p.out_of_bounds.has_value());
  EXPECT_EQ(p.out_of_bounds->polygon.front().x, 0.0);
  // One OpenStreetMap entry comes first, followed by the provider's own credits.
  ASSERT_EQ(p.sources.size(), 1 + fetch::provider_credits(Provider::Copernicus).size());
  EXPECT_EQ(p.sources[0].attribution, "© OpenStreetMap contributors");
  EXPECT_TRUE(p.legal.unofficial);
  EXPECT_EQ(p.legal.data_license, "ODbL-1.0");
  EXPECT_EQ(p.quality.tier, "auto");
  EXPECT_EQ(p.vegetation, "vegetation.json");

  // The comparison covers order as well as wording: notes from the input come first, then the
  // generated warnings.
  const std::vector<std::string> expected{
      "note relief",
      "par déduit de la longueur (barème WHS) pour 1 trou(s)",
      "index de handicap estimés pour 1 trou(s)",
      "positions de drapeau estimées (sauf drapeaux OSM)",
      "hors-limites = emprise OSM du golf (estimation, piquets blancs non cartographiés)",
      "départ non cartographié, placé derrière le fairway, pour 1 trou(s)",
      "zones de dégagement estimées pour 1 zone(s) de pénalité",
      "paramètres physiques des surfaces non calibrés",
      "pas de lidar de canopée : arbres issus d'OSM et semés procéduralement dans les bois",
  };
  EXPECT_EQ(p.quality.warnings, expected);
}

TEST(Assemble, OptionalWarningsAndTerrainFiles) {
  Fixture f;
  f.oob.refined = true;
  // Default lines are enough, because the warning checked below quotes just their number.
  f.oob.lines.resize(3);
  auto in = f.input(Provider::Ign);
  // Each setting from here on switches on an optional warning or file name, or, for canopy,
  // removes a warning.
  in.reconstructed = true;
  in.bunkers_dug = 2;
  in.canopy = true;
  in.filled_cells = 5;
  in.has_ortho = true;
  in.with_mesh = true;
  in.course_name = "Rouge";
  const auto p = assemble_package(in);
  EXPECT_EQ(p.course.name, "Golf du Lac — Rouge");
  EXPECT_EQ(p.course.country, "FR");
  EXPECT_EQ(p.terrain.ortho, "terrain/ortho.jpg");
  EXPECT_EQ(p.terrain.mesh, "terrain.glb");
  const auto& w = p.quality.warnings;
  const auto has = [&](const std::string& s) { return std::find(w.begin(), w.end(), s) != w.end(); };
  // Index 1 because the fixture's single note takes index 0; the reconstruction warning must
  // follow it directly.
  EXPECT_EQ(w[1],
            "trous reconstitués automatiquement (aucune ligne golf=hole dans OSM) : ordre et appariements à vérifier");
  EXPECT_TRUE(has("hors-limites = emprise OSM affinée par 3 clôture(s)/mur(s)/haie(s) cartographié(s) (à vérifier)"));
  EXPECT_TRUE(has("2 bunker(s) sans cuvette dans le lidar creusé(s) de 25 cm"));
  EXPECT_TRUE(has("5 cellule(s) de relief sans donnée comblée(s) par interpolation"));
  // With canopy data present, the warning about procedurally sown trees has to disappear.
  EXPECT_FALSE(has("pas de lidar de canopée : arbres issus d'OSM et semés procéduralement dans les bois"));
}

TEST(Assemble, AttributionText) {
  Fixture f;
  auto p = assemble_package(f.input(Provider::Copernicus));
  // Keeps the OpenStreetMap entry alone, so the expected text does not depend on the provider's
  // credits.
  p.sources.resize(1);
  const std::string with_notes = write_attribution(p, f.notes);
  // The heading names the course by its coordinates, although the fixture gives it a golf name.
  const std::string expected_head =
      "# Attribution et licences\n\nCe paquet de parcours (Parcours 46.500°N 6.600°E) a été généré automatiquement "
      "par lindoveau 0.4.0.\n\n## Licence des données\n\n";
  EXPECT_TRUE(with_notes.starts_with(expected_head));
  EXPECT_NE(with_notes.find("## Sources\n\n- **OpenStreetMap** (OpenStreetMap contributors) — ODbL-1.0 — © "
                            "OpenStreetMap contributors — https://www.openstreetmap.org/copyright\n\n## Remarques sur "
                            "les données\n\n- note relief\n\n## Avertissement\n\n"),
            std::string::npos);
  EXPECT_TRUE(with_notes.ends_with(std::string(legal_notice) + "\n"));
  // Without notes the whole remarks section goes, heading included, and the disclaimer follows the
  // sources directly.
  const std::string without = write_attribution(p, {});
  EXPECT_EQ(without.find("Remarques"), std::string::npos);
  EXPECT_NE(without.find("contributors — https://www.openstreetmap.org/copyright\n\n## Avertissement\n\n"),
            std::string::npos);
  EXPECT_EQ(without.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace lindoveau::build
