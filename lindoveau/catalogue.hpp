// The source catalogue: per provider, the product that gives the bare-earth
// terrain, the one that gives vegetation heights (directly or as a surface
// model) and the orthophoto, each described by its access protocol; and the
// data notes on the quality of a provider's relief.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lindoveau/providers.hpp"

namespace lindoveau::fetch {

// Host part of each operator's public service.
namespace hosts {
inline constexpr std::string_view ign = "https://data.geopf.fr";
inline constexpr std::string_view usgs_elevation = "https://elevation.nationalmap.gov";
inline constexpr std::string_view usgs_imagery = "https://imagery.nationalmap.gov";
inline constexpr std::string_view pdok = "https://service.pdok.nl";
inline constexpr std::string_view ea = "https://environment.data.gov.uk";
inline constexpr std::string_view vlaanderen = "https://geo.api.vlaanderen.be";
inline constexpr std::string_view nrw_wcs = "https://www.wcs.nrw.de";
inline constexpr std::string_view nrw_wms = "https://www.wms.nrw.de";
inline constexpr std::string_view hessen_raster = "https://inspire-hessen.de";
inline constexpr std::string_view hessen_images = "https://www.gds-srv.hessen.de";
inline constexpr std::string_view brandenburg = "https://isk.geobasis-bb.de";
inline constexpr std::string_view bayern_download = "https://download1.bayernwolke.de";
inline constexpr std::string_view bayern_wms = "https://geoservices.bayern.de";
inline constexpr std::string_view nrcan = "https://datacube.services.geo.ca";
inline constexpr std::string_view gsi = "https://cyberjapandata.gsi.go.jp";
inline constexpr std::string_view ign_es_wcs = "https://servicios.idee.es";
inline constexpr std::string_view ign_es_wms = "https://www.ign.es";
inline constexpr std::string_view swisstopo_wms = "https://wms.geo.admin.ch";
inline constexpr std::string_view proj_data = "https://cdn.proj.org";
}  // namespace hosts

inline constexpr std::string_view ostn15_file = "uk_os_OSTN15_NTv2_OSGBtoETRS.tif";

// Names the axes of the WCS 2.0.1 scaling parameter.
struct AxisOrder {
  struct GridIj {
    friend bool operator==(const GridIj&, const GridIj&) = default;
  };
  struct Axes {
    std::string x;
    std::string y;
    friend bool operator==(const Axes&, const Axes&) = default;
  };
  std::variant<Axes, GridIj> order;
  friend bool operator==(const AxisOrder&, const AxisOrder&) = default;
};

struct XyzLevel {
  std::string url_template;  // holds "{z}", "{x}" and "{y}"
  std::uint8_t zoom = 0;
  friend bool operator==(const XyzLevel&, const XyzLevel&) = default;
};

enum class DemEncoding : std::uint8_t { Gsi = 0, Terrarium = 1 };

// How one height raster is fetched.
namespace source {
struct WmsBil {
  std::string base;
  std::string layer;
  friend bool operator==(const WmsBil&, const WmsBil&) = default;
};
struct ArcgisExport {
  std::string base;
  friend bool operator==(const ArcgisExport&, const ArcgisExport&) = default;
};
struct Wcs10 {
  std::string base;
  std::string coverage;
  std::string format;
  bool bilinear = false;
  friend bool operator==(const Wcs10&, const Wcs10&) = default;
};
struct Wcs111 {
  std::string base;
  std::string identifier;
  friend bool operator==(const Wcs111&, const Wcs111&) = default;
};
struct Wcs201 {
  std::string base;
  std::string coverage;
  std::pair<std::string, std::string> axes;  // easting-like first
  AxisOrder scale;
  friend bool operator==(const Wcs201&, const Wcs201&) = default;
};
struct XyzPng {
  std::vector<XyzLevel> levels;  // finest first
  DemEncoding encoding = DemEncoding::Gsi;
  friend bool operator==(const XyzPng&, const XyzPng&) = default;
};
struct SwissStac {
  std::string collection;
  friend bool operator==(const SwissStac&, const SwissStac&) = default;
};
struct Glo30 {
  friend bool operator==(const Glo30&, const Glo30&) = default;
};
struct UtmKm {
  std::string url_template;  // holds "{e}" and "{n}"
  std::uint8_t zone = 0;
  std::uint32_t factor = 1;  // pixel stride
  friend bool operator==(const UtmKm&, const UtmKm&) = default;
};
struct Scotland {
  std::string product;
  std::uint32_t factor = 1;
  friend bool operator==(const Scotland&, const Scotland&) = default;
};
}  // namespace source

using SourceKind = std::variant<source::WmsBil, source::ArcgisExport, source::Wcs10, source::Wcs111, source::Wcs201,
                                source::XyzPng, source::SwissStac, source::Glo30, source::UtmKm, source::Scotland>;

// How one orthophoto is fetched.
namespace ortho {
struct Wms {
  std::string base;
  std::string layer;
  friend bool operator==(const Wms&, const Wms&) = default;
};
struct Arcgis {
  std::string base;
  friend bool operator==(const Arcgis&, const Arcgis&) = default;
};
struct Xyz {
  std::string url_template;
  std::uint8_t max_zoom = 0;
  friend bool operator==(const Xyz&, const Xyz&) = default;
};
}  // namespace ortho

using OrthoKind = std::variant<ortho::Wms, ortho::Arcgis, ortho::Xyz>;

enum class CanopyForm : std::uint8_t {
  Direct,        // already the height above ground
  SurfaceModel,  // top of vegetation and buildings: the terrain is subtracted
};

struct CanopySource {
  CanopyForm form = CanopyForm::Direct;
  SourceKind kind;
  friend bool operator==(const CanopySource&, const CanopySource&) = default;
};

SourceKind catalogue_terrain(Provider provider);
std::optional<CanopySource> catalogue_canopy(Provider provider);
std::optional<OrthoKind> catalogue_ortho(Provider provider);

// The data notes that start the notes list of a provider's relief.
std::vector<std::string> relief_notes(Provider provider);

// Text form naming a source in messages: `Glo30`, or
// `Wcs10 { base: "…", coverage: "…", format: "…", bilinear: true }`.
std::string source_text(const SourceKind& kind);

}  // namespace lindoveau::fetch
