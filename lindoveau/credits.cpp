/*
 * Builds the source rows that credit a provider's terrain and imagery data. Constant strings hold
 * the page links, licence names, agencies and attributions. provider_credits switches on the
 * provider, picks the strings for that case and hands them to data_source, which packs five
 * strings into one row. No state is kept between calls and no download is consulted, so the
 * provider alone decides the result. Wording shared by several rows sits in one constant, which
 * keeps related rows in step when a text changes.
 */
#include "lindoveau/credits.hpp"

#include "lindoveau/catalogue.hpp"

namespace lindoveau::fetch {

namespace {

// Public pages of the products.
namespace pages {
constexpr const char* ign_lidar = "https://geoservices.ign.fr/lidarhd";
constexpr const char* ign_ortho = "https://geoservices.ign.fr/bdortho";
constexpr const char* usgs_3dep = "https://www.usgs.gov/3d-elevation-program";
constexpr const char* naip = "https://naip-usdaonline.hub.arcgis.com/";
constexpr const char* ahn = "https://www.ahn.nl/";
constexpr const char* beeldmateriaal = "https://www.beeldmateriaal.nl/";
constexpr const char* swissalti3d = "https://www.swisstopo.admin.ch/fr/modele-altimetrique-swissalti3d";
constexpr const char* swisssurface3d = "https://www.swisstopo.admin.ch/fr/modele-altimetrique-swisssurface3d-raster";
constexpr const char* swissimage = "https://www.swisstopo.admin.ch/fr/orthophotos-swissimage-10-cm";
// The terrain and surface models have separate dataset pages that differ only in their identifier.
// A swap of the two would go unnoticed by the compiler and send readers of one row to the other
// product.
constexpr const char* ea_dtm = "https://environment.data.gov.uk/dataset/13787b9a-26a4-4775-8523-806d13af58fc";
constexpr const char* ea_dsm = "https://environment.data.gov.uk/dataset/df4e3ec3-315e-48aa-aaaf-b5ae74d7b2bb";
constexpr const char* srsp = "https://remotesensingdata.gov.scot/";
// The literal is split in the middle of a path word, and adjacent literals are joined with nothing
// between them. Adding a space at the split would break the link.
constexpr const char* vlaanderen_licence =
    "https://www.vlaanderen.be/digitaal-vlaanderen/onze-oplossingen/open-data/voorwaarden-voor-het-gebruik-van-open-"
    "data/modellicentie-gratis-hergebruik";
constexpr const char* nrw = "https://www.bezreg-koeln.nrw.de/geobasis-nrw";
constexpr const char* hessen = "https://gds.hessen.de/";
// The name lgb exists twice: pages::lgb is this link, while a plain lgb in provider_credits is the
// agency's name. Both are character pointers, so dropping the prefix there would still compile and
// put the agency's name in the page field.
constexpr const char* lgb = "https://geobasis-bb.de/";
constexpr const char* bayern = "https://geodaten.bayern.de/opengeodata/";
// A bare host name without a scheme, because it is printed inside the attribution sentence. The
// page field of the same rows uses the full link above.
constexpr const char* bayern_host = "www.geodaten.bayern.de";
constexpr const char* nrcan = "https://ouvert.canada.ca/data/fr/dataset/957782bf-847c-4644-a757-e383c0057995";
constexpr const char* gsi = "https://maps.gsi.go.jp/development/ichiran.html";
constexpr const char* idee = "https://www.idee.es/";
constexpr const char* pnoa = "https://pnoa.ign.es/";
constexpr const char* copernicus =
    "https://dataspace.copernicus.eu/explore-data/data-collections/copernicus-contributing-missions/"
    "collections-description/COP-DEM";
}  // namespace pages

constexpr const char* etalab = "Licence Ouverte Etalab 2.0";
constexpr const char* us_public = "Public domain (U.S. Government work)";
// The accented and Japanese texts here are ordinary char literals, so their bytes follow the
// encodings the compiler is set to. Source and execution character sets both have to be UTF-8 for
// them to come out as UTF-8.
constexpr const char* swiss_ogd =
    "Géodonnées libres swisstopo (OGD) : utilisation libre, y compris commerciale, avec mention de la source";
constexpr const char* ogl = "Open Government Licence v3.0";
// The pieces of a long sentence are joined as they stand, so each piece but the last ends with its
// own space. The licence name is written out here too, so changing ogl does not change this text.
constexpr const char* ea_attribution =
    "© Environment Agency copyright and/or database right 2022. All rights reserved. Contains public sector "
    "information licensed under the Open Government Licence v3.0.";
constexpr const char* srsp_attribution =
    "Phase 1 : Crown copyright Scottish Government, SEPA and Scottish Water (2012) ; Phase 2 : Copyright Scottish "
    "Government and SEPA (2014) ; Phase 3 : Crown copyright Scottish Government, SEPA and Fugro (2020) ; Phase 4 : "
    "Crown copyright Scottish Government and Fugro (2020) ; Phase 5 : Crown copyright Scottish Government and Fugro "
    "(2021) (DTM), (2020) (DSM) ; Phase 6 : Crown copyright Scottish Government and Fugro (2022) (DTM), (2020) (DSM)";
constexpr const char* dl_zero = "Datenlizenz Deutschland – Zero – Version 2.0 (dl-de/zero-2-0)";
constexpr const char* hvbg = "Hessische Verwaltung für Bodenmanagement und Geoinformation (HVBG)";
constexpr const char* lgb = "Landesvermessung und Geobasisinformation Brandenburg (LGB)";
constexpr const char* dl_by = "Datenlizenz Deutschland – Namensnennung – Version 2.0 (dl-de/by-2-0)";
// One text serves both rows of the case and carries two notices, one for Brandenburg and one for
// the Berlin data, since the two areas share the same products there. It also states that the data
// were changed.
constexpr const char* lgb_attribution =
    "© GeoBasis-DE/LGB, dl-de/by-2-0 (Daten geändert) ; © Geoportal Berlin, dl-de/by-2-0 (données berlinoises)";
constexpr const char* ldbv = "Bayerische Vermessungsverwaltung (LDBV)";
constexpr const char* gsi_agency = "国土地理院 (Geospatial Information Authority of Japan)";
constexpr const char* gsi_terms = "Conditions d'utilisation du GSI (国土地理院コンテンツ利用規約, compatibles CC BY 4.0)";
constexpr const char* gsi_attribution = "出典：国土地理院 (GSI Tiles)";
constexpr const char* cnig = "Instituto Geográfico Nacional de España (CNIG)";

}  // namespace

// The parameters are taken by value and moved on, so a literal is turned into a string once and a
// caller's named string is copied, not emptied. The five arguments have the same type and are
// passed on by position: exchanging two of them compiles and silently mislabels the row.
vask::DataSource data_source(std::string name, std::string provider, std::string license, std::string attribution,
                             std::string url) {
  return vask::DataSource{std::move(name), std::move(provider), std::move(license), std::move(attribution),
                          std::move(url)};
}

// Each case returns its complete list, and the order of the rows is the order written here. The
// switch has no default label, which lets a compiler with switch warnings point out an enumerator
// added without its credits.
std::vector<vask::DataSource> provider_credits(Provider provider) {
  switch (provider) {
    case Provider::Ign:
      return {data_source("LiDAR HD — MNT et MNH", "IGN", etalab, "IGN — LiDAR HD", pages::ign_lidar),
              data_source("BD ORTHO / ortho HR", "IGN", etalab, "IGN — BD ORTHO", pages::ign_ortho)};
    case Provider::Usgs:
      return {data_source("3DEP Elevation", "USGS", us_public, "USGS 3D Elevation Program", pages::usgs_3dep),
              data_source("NAIP Imagery", "USDA FSA / USGS", us_public, "USDA National Agriculture Imagery Program",
                          pages::naip)};
    // The two products come under different terms, CC0 for the height model and CC BY for the
    // imagery, so the licence belongs to the row and not to the provider.
    case Provider::Ahn:
      return {data_source("Actueel Hoogtebestand Nederland (AHN4) — DTM et DSM 0,5 m",
                          "Rijkswaterstaat / Het Waterschapshuis, via PDOK", "CC0 1.0",
                          "AHN — Actueel Hoogtebestand Nederland", pages::ahn),
              data_source("Luchtfoto Actueel Ortho 8 cm RGB", "Beeldmateriaal Nederland, via PDOK", "CC BY 4.0",
                          "Beeldmateriaal Nederland / PDOK", pages::beeldmateriaal)};
    case Provider::Swisstopo:
      return {data_source("swissALTI3D (MNT 0,5 m)", "swisstopo", swiss_ogd, "© swisstopo", pages::swissalti3d),
              data_source("swissSURFACE3D Raster (MNS 0,5 m)", "swisstopo", swiss_ogd, "© swisstopo",
                          pages::swisssurface3d),
              data_source("SWISSIMAGE 10 cm", "swisstopo", swiss_ogd, "© swisstopo", pages::swissimage)};
    case Provider::Ea:
      return {data_source("LiDAR Composite DTM 1 m", "Environment Agency", ogl, ea_attribution, pages::ea_dtm),
              data_source("LiDAR Composite First Return DSM 1 m", "Environment Agency", ogl, ea_attribution,
                          pages::ea_dsm)};
    // The second row credits the coordinate transformation, which has its own owner and licence.
    // Its page is assembled from the host and file name constants, with one slash between them, so
    // it follows any change to either.
    case Provider::Srsp:
      return {data_source("LiDAR for Scotland, phases 1 à 6 — DTM et DSM (Scottish Remote Sensing Portal)",
                          "Scottish Government", ogl, srsp_attribution, pages::srsp),
              data_source("Transformation OSTN15 (OSGB36 ↔ ETRS89)", "Ordnance Survey, via PROJ-data", "BSD 2-Clause",
                          "OSTN15 © Ordnance Survey",
                          std::string(hosts::proj_data) + "/" + std::string(ostn15_file))};
    // The braces give the local string its own scope. Without them the later case labels would
    // jump past its initialisation, which C++ rejects.
    case Provider::Vlaanderen: {
      // The first operand has to be a std::string, because two character pointers cannot be added.
      // The result reads as the licence name followed by its link in parentheses.
      const std::string licence =
          std::string("Modellicentie Gratis Hergebruik v1.0 (") + pages::vlaanderen_licence + ")";
      // The page is left empty in this row; the licence text still carries a link. The imagery row
      // below uses the address of the map service instead.
      return {data_source("Digitaal Hoogtemodel Vlaanderen II — DTM et DSM 1 m", "Digitaal Vlaanderen", licence,
                          "Bron: Digitaal Vlaanderen", ""),
              data_source("Orthofotomozaïek middenschalig winteropnamen 2025 (15 cm)", "Digitaal Vlaanderen", licence,
                          "Bron: Digitaal Vlaanderen", std::string(hosts::vlaanderen) + "/OMW/wms")};
    }
    case Provider::Nrw:
      return {data_source("DGM1 et nDOM (Höhe über Grund) NRW", "Geobasis NRW", dl_zero,
                          "Geobasis NRW (dl-de/zero-2-0)", pages::nrw),
              data_source("Digitale Orthophotos (DOP) NRW", "Geobasis NRW", dl_zero, "Geobasis NRW (dl-de/zero-2-0)",
                          pages::nrw)};
    case Provider::Hessen:
      return {data_source("DGM1 et DOM1 Hessen", hvbg, dl_zero, "© HVBG (dl-de/zero-2-0)", pages::hessen),
              data_source("DOP20 Hessen", hvbg, dl_zero, "© HVBG (dl-de/zero-2-0)", pages::hessen)};
    case Provider::Brandenburg:
      return {data_source("DGM1 et bDOM 1 m Brandenburg / Berlin", lgb, dl_by, lgb_attribution, pages::lgb),
              data_source("DOP20c Brandenburg / Berlin", lgb, dl_by, lgb_attribution, pages::lgb)};
    case Provider::Bayern: {
      // Built once and copied into both rows, so the terrain and orthophoto credits carry
      // identical wording.
      const std::string attribution = std::string("Bayerische Vermessungsverwaltung – ") + pages::bayern_host;
      return {data_source("DGM1 et DOM20 (dalles 1 km)", ldbv, "CC BY 4.0", attribution, pages::bayern),
              data_source("DOP40 (orthophotos 40 cm)", ldbv, "CC BY 4.0", attribution, pages::bayern)};
    }
    // A single row is enough here because it names both the terrain and the surface model; this
    // case credits no imagery.
    case Provider::Nrcan:
      return {data_source("Modèle numérique d'élévation de haute résolution (HRDEM) — MNT et MNS 1 m",
                          "Ressources naturelles Canada", "Licence du gouvernement ouvert – Canada 2.0",
                          "Contient des informations visées par la Licence du gouvernement ouvert – Canada",
                          pages::nrcan)};
    case Provider::Gsi:
      return {data_source("Tuiles d'altitude DEM1A / DEM5A / DEM10B", gsi_agency, gsi_terms, gsi_attribution,
                          pages::gsi),
              data_source("Photographies aériennes sans raccord (seamlessphoto)", gsi_agency, gsi_terms,
                          gsi_attribution, pages::gsi)};
    case Provider::IgnEs:
      return {data_source("MDT 5 m (Modelo Digital del Terreno)", cnig, "CC BY 4.0",
                          "© Instituto Geográfico Nacional de España", pages::idee),
              data_source("PNOA máxima actualidad", cnig, "CC BY 4.0", "PNOA cedido por © Instituto Geográfico Nacional",
                          pages::pnoa)};
    case Provider::Copernicus:
      return {data_source(
          "Copernicus DEM GLO-30", "ESA / Airbus, programme Copernicus de l'Union européenne",
          "Licence Copernicus DEM (gratuite, mondiale, y compris commerciale, avec attribution)",
          "© DLR e.V. 2010-2014 and © Airbus Defence and Space GmbH 2014-2018 provided under COPERNICUS by the "
          "European Union and ESA; all rights reserved",
          pages::copernicus)};
  }
  // Reached only when the value matches no enumerator above, for example after a cast from an
  // integer. The caller then gets an empty list, not an error.
  return {};
}

}  // namespace lindoveau::fetch
