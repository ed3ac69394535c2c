/*
 * Pins what the provider tables return: the terrain, canopy and orthophoto source of a provider,
 * its relief notes and its credit rows. Most expectations are literal texts, so an edited address,
 * layer name or licence wording fails here and has to be changed in both places. Sources are
 * compared in two ways, through the text that source_text prints and through equality of the
 * values. The tests only call lookups and keep no state between them.
 */
#include "lindoveau/catalogue.hpp"
#include "lindoveau/credits.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lindoveau::fetch {
namespace {

using P = Provider;

// The printed form is the kind's name followed by its fields in braces; a kind that prints no
// fields is the bare name, as Glo30 shows.
TEST(Catalogue, TextFormOfSources) {
  EXPECT_EQ(source_text(catalogue_terrain(P::Copernicus)), "Glo30");
  EXPECT_EQ(source_text(catalogue_terrain(P::Nrw)),
            "Wcs201 { base: \"https://www.wcs.nrw.de/geobasis/wcs_nw_dgm\", coverage: \"nw_dgm\", axes: (\"x\", "
            "\"y\"), scale: Axes(\"x\", \"y\") }");
  // Only the tail is compared. An axis order without arguments prints as the bare word GridIj,
  // where the Nrw source above prints Axes with its two names.
  EXPECT_TRUE(source_text(catalogue_terrain(P::Ea)).ends_with(", axes: (\"X\", \"Y\"), scale: GridIj }"));
  EXPECT_EQ(source_text(catalogue_terrain(P::Ahn)),
            "Wcs10 { base: \"https://service.pdok.nl/rws/ahn/wcs/v1_0\", coverage: \"dtm_05m\", format: "
            "\"GEOTIFF\", bilinear: true }");
  EXPECT_EQ(source_text(catalogue_terrain(P::Swisstopo)), "SwissStac { collection: \"ch.swisstopo.swissalti3d\" }");
  EXPECT_EQ(source_text(catalogue_terrain(P::Srsp)), "Scotland { product: \"dtm\", factor: 1 }");
  EXPECT_EQ(source_text(catalogue_terrain(P::Bayern)),
            "UtmKm { template: \"https://download1.bayernwolke.de/a/dgm/dgm1/{e}_{n}.tif\", zone: 32, factor: 1 }");
  // The order of the levels is part of the text: they must stay listed from zoom 17 down to 14.
  EXPECT_EQ(source_text(catalogue_terrain(P::Gsi)),
            "XyzPng { levels: [XyzLevel { template: \"https://cyberjapandata.gsi.go.jp/xyz/dem1a_png/{z}/{x}/{y}.png\", "
            "zoom: 17 }, XyzLevel { template: \"https://cyberjapandata.gsi.go.jp/xyz/dem5a_png/{z}/{x}/{y}.png\", "
            "zoom: 15 }, XyzLevel { template: \"https://cyberjapandata.gsi.go.jp/xyz/dem_png/{z}/{x}/{y}.png\", "
            "zoom: 14 }], encoding: Gsi }");
  // Quotes and backslashes inside a field are escaped, so the five characters a"b\c print as
  // seven.
  EXPECT_EQ(source_text(SourceKind{source::WmsBil{"a\"b\\c", "l"}}), "WmsBil { base: \"a\\\"b\\\\c\", layer: \"l\" }");
  EXPECT_EQ(source_text(SourceKind{source::Wcs111{"b", "dtm"}}), "Wcs111 { base: \"b\", identifier: \"dtm\" }");
  EXPECT_EQ(source_text(SourceKind{source::ArcgisExport{"b"}}), "ArcgisExport { base: \"b\" }");
}

TEST(Catalogue, EqualityAndLookups) {
  // The two values differ only in the alternative held by the innermost field, so equality has to
  // compare down to the nested axis order.
  const SourceKind a = source::Wcs201{"b", "c", {"x", "y"}, AxisOrder{AxisOrder::Axes{"x", "y"}}};
  const SourceKind b = source::Wcs201{"b", "c", {"x", "y"}, AxisOrder{AxisOrder::GridIj{}}};
  EXPECT_EQ(a, a);
  EXPECT_NE(a, b);
  EXPECT_NE(SourceKind{source::Glo30{}}, SourceKind{source::SwissStac{""}});
  EXPECT_EQ(catalogue_terrain(P::IgnEs), catalogue_terrain(P::IgnEs));

  // Vegetation: direct, surface model or none.
  EXPECT_EQ(catalogue_canopy(P::Ign)->form, CanopyForm::Direct);
  EXPECT_EQ(catalogue_canopy(P::Nrw)->form, CanopyForm::Direct);
  EXPECT_EQ(catalogue_canopy(P::Ahn)->form, CanopyForm::SurfaceModel);
  // Scotland serves terrain and canopy through one kind of source: product dtm at factor 1 for the
  // ground, dsm at factor 2 here.
  EXPECT_EQ(catalogue_canopy(P::Srsp)->kind, (SourceKind{source::Scotland{"dsm", 2}}));
  // A provider without such a source gives an empty result, not a default one, so callers must
  // test it before dereferencing. Copernicus is in this list and the next: it has terrain only.
  for (P none : {P::Usgs, P::Gsi, P::IgnEs, P::Copernicus}) EXPECT_FALSE(catalogue_canopy(none));
  for (P none : {P::Ea, P::Srsp, P::Nrcan, P::Copernicus}) EXPECT_FALSE(catalogue_ortho(none));
  EXPECT_EQ(catalogue_ortho(P::Gsi), (OrthoKind{ortho::Xyz{"https://cyberjapandata.gsi.go.jp/xyz/seamlessphoto/{z}/{x}/{y}.jpg", 18}}));
  EXPECT_EQ(catalogue_ortho(P::Swisstopo), (OrthoKind{ortho::Wms{"https://wms.geo.admin.ch/", "ch.swisstopo.swissimage"}}));

  EXPECT_TRUE(relief_notes(P::Ign).empty());
  ASSERT_EQ(relief_notes(P::Copernicus).size(), 1u);
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(relief_notes(P::Copernicus)[0].rfind("relief très dégradé", 0), 0u);
  EXPECT_EQ(relief_notes(P::Brandenburg)[0],
            "hauteur des arbres issue d'un modèle de surface photogrammétrique (bDOM), moins précis que le lidar");
}

TEST(Credits, RowsPerProvider) {
  std::size_t total = 0;
  for (P p : all_providers()) {
    const auto rows = provider_credits(p);
    const std::size_t expected = p == P::Swisstopo ? 3 : (p == P::Nrcan || p == P::Copernicus) ? 1 : 2;
    EXPECT_EQ(rows.size(), expected) << provider_name(p);
    for (const auto& r : rows) {
      // Four fields must be filled in each row; the url is not part of this check.
      EXPECT_FALSE(r.name.empty() || r.provider.empty() || r.license.empty() || r.attribution.empty());
    }
    total += rows.size();
  }
  // The sum also fixes the number of providers: 3 for Swisstopo, 1 each for Nrcan and Copernicus
  // and 2 for each of the other twelve make 3 + 2 + 24 = 29. A new provider changes it.
  EXPECT_EQ(total, 29u);

  const auto swiss = provider_credits(P::Swisstopo);
  EXPECT_EQ(swiss[0].name, "swissALTI3D (MNT 0,5 m)");
  EXPECT_EQ(swiss[1].name, "swissSURFACE3D Raster (MNS 0,5 m)");
  EXPECT_EQ(swiss[2].name, "SWISSIMAGE 10 cm");

  const auto flanders = provider_credits(P::Vlaanderen);
  EXPECT_EQ(flanders[0].url, "");
  // The licence is checked at both ends only, so the address between the parentheses can change
  // without failing here.
  EXPECT_EQ(flanders[0].license.rfind("Modellicentie Gratis Hergebruik v1.0 (https://", 0), 0u);
  EXPECT_EQ(flanders[0].license.back(), ')');
  EXPECT_EQ(flanders[1].url, "https://geo.api.vlaanderen.be/OMW/wms");

  // The url is taken from the row under test, so the comparison really covers the four other
  // fields.
  EXPECT_EQ(provider_credits(P::Copernicus)[0],
            data_source("Copernicus DEM GLO-30", "ESA / Airbus, programme Copernicus de l'Union européenne",
                        "Licence Copernicus DEM (gratuite, mondiale, y compris commerciale, avec attribution)",
                        "© DLR e.V. 2010-2014 and © Airbus Defence and Space GmbH 2014-2018 provided under COPERNICUS "
                        "by the European Union and ESA; all rights reserved",
                        provider_credits(P::Copernicus)[0].url));
}

TEST(Credits, ExactCharacters) {
  // En dashes, arrows, Japanese text and copyright signs, byte for byte.
  EXPECT_EQ(provider_credits(P::Nrw)[0].license, "Datenlizenz Deutschland \xE2\x80\x93 Zero \xE2\x80\x93 Version 2.0 (dl-de/zero-2-0)");
  // A hex escape swallows every hex digit that follows it. The space after \x93 ends it; a letter
  // from a to f placed there would become part of the escape.
  EXPECT_EQ(provider_credits(P::Brandenburg)[1].license,
            "Datenlizenz Deutschland \xE2\x80\x93 Namensnennung \xE2\x80\x93 Version 2.0 (dl-de/by-2-0)");
  EXPECT_EQ(provider_credits(P::Srsp)[1].name, "Transformation OSTN15 (OSGB36 \xE2\x86\x94 ETRS89)");
  EXPECT_EQ(provider_credits(P::Srsp)[1].url, "https://cdn.proj.org/uk_os_OSTN15_NTv2_OSGBtoETRS.tif");
  EXPECT_EQ(provider_credits(P::Gsi)[0].provider,
            "\xE5\x9B\xBD\xE5\x9C\x9F\xE5\x9C\xB0\xE7\x90\x86\xE9\x99\xA2 (Geospatial Information Authority of Japan)");
  EXPECT_EQ(provider_credits(P::Gsi)[1].attribution,
            "\xE5\x87\xBA\xE5\x85\xB8\xEF\xBC\x9A\xE5\x9B\xBD\xE5\x9C\x9F\xE5\x9C\xB0\xE7\x90\x86\xE9\x99\xA2 (GSI Tiles)");
  EXPECT_EQ(provider_credits(P::Swisstopo)[2].attribution, "\xC2\xA9 swisstopo");
  EXPECT_EQ(provider_credits(P::Ign)[0].name, "LiDAR HD \xE2\x80\x94 MNT et MNH");
  EXPECT_EQ(provider_credits(P::Bayern)[1].attribution, "Bayerische Vermessungsverwaltung \xE2\x80\x93 www.geodaten.bayern.de");
  EXPECT_EQ(provider_credits(P::Nrcan)[0].license, "Licence du gouvernement ouvert \xE2\x80\x93 Canada 2.0");
  const std::string srsp = provider_credits(P::Srsp)[0].attribution;
  EXPECT_EQ(srsp.rfind("Phase 1 : Crown copyright Scottish Government, SEPA and Scottish Water (2012) ; Phase 2", 0), 0u);
  const std::string last = "Phase 6 : Crown copyright Scottish Government and Fugro (2022) (DTM), (2020) (DSM)";
  // The tail is cut out by length, which needs an attribution at least as long as the expected
  // ending.
  EXPECT_EQ(srsp.substr(srsp.size() - last.size()), last);
}

}  // namespace
}  // namespace lindoveau::fetch
