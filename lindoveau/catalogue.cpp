/*
 * Maps each elevation provider to the services that supply its terrain, its canopy heights and its
 * aerial photo, and to the notes on the quality of its relief. The lookups are plain switches that
 * build a fresh description on each call; nothing is downloaded here. Terrain has a fallback and
 * so always gives a source, while canopy and photo may give none. source_text prints a terrain or
 * canopy source as one line of text, using the small quoting and naming helpers at the top.
 */
#include "lindoveau/catalogue.hpp"

#include "common/format.hpp"

namespace lindoveau::fetch {

namespace {

std::string at(std::string_view host, std::string_view path) { return std::string(host) + std::string(path); }

// `ax` and `ay` name the coverage's own axes, while `scale` says how the output size is expressed.
// The two can differ for one service: Hessen has E and N as axes but x and y for scaling.
source::Wcs201 wcs201(std::string_view host, std::string_view path, std::string coverage, std::string ax,
                      std::string ay, AxisOrder scale) {
  return {at(host, path), std::move(coverage), {std::move(ax), std::move(ay)}, std::move(scale)};
}

AxisOrder axes(std::string x, std::string y) { return AxisOrder{AxisOrder::Axes{std::move(x), std::move(y)}}; }
AxisOrder grid_ij() { return AxisOrder{AxisOrder::GridIj{}}; }

// Text between double quotes, with the escapes of a debug listing.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Converted to unsigned because char may be signed: the bytes of an accented letter would then
    // be negative, pass for control characters below and be escaped instead of copied.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += common::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Gives Axes("x", "y") for named axes; GridIj carries no names and prints as the bare word.
std::string text_of(const AxisOrder& order) {
  if (const auto* a = std::get_if<AxisOrder::Axes>(&order.order)) {
    return "Axes(" + quoted(a->x) + ", " + quoted(a->y) + ")";
  }
  return "GridIj";
}

std::string_view text_of(DemEncoding e) { return e == DemEncoding::Gsi ? "Gsi" : "Terrarium"; }

}  // namespace

// The switch has no default, so compilers that check enum switches can point out a provider added
// without a case. Such a provider, like Copernicus, would get the Glo30 source after the switch.
SourceKind catalogue_terrain(Provider provider) {
  using namespace source;
  switch (provider) {
    case Provider::Ign:
      return WmsBil{at(hosts::ign, "/wms-r/wms"), "IGNF_LIDAR-HD_MNT_ELEVATION.ELEVATIONGRIDCOVERAGE.LAMB93"};
    case Provider::Usgs:
      return ArcgisExport{at(hosts::usgs_elevation, "/arcgis/rest/services/3DEPElevation/ImageServer/exportImage")};
    // The last argument asks for bilinear resampling, which is on here and off for Vlaanderen. The
    // format name is also spelled differently for the two services, GEOTIFF and GeoTIFF, and is
    // kept per service.
    case Provider::Ahn: return Wcs10{at(hosts::pdok, "/rws/ahn/wcs/v1_0"), "dtm_05m", "GEOTIFF", true};
    case Provider::Swisstopo: return SwissStac{"ch.swisstopo.swissalti3d"};
    case Provider::Ea:
      return wcs201(hosts::ea, "/spatialdata/lidar-composite-digital-terrain-model-dtm-1m/wcs",
                    "13787b9a-26a4-4775-8523-806d13af58fc__Lidar_Composite_Elevation_DTM_1m", "X", "Y", grid_ij());
    // The second value is the factor that goes with the product: 1 for this terrain model, 2 for
    // the surface model used for the canopy.
    case Provider::Srsp: return Scotland{"dtm", 1};
    case Provider::Vlaanderen: return Wcs10{at(hosts::vlaanderen, "/DHMV/wcs"), "DHMVII_DTM_1m", "GeoTIFF", false};
    case Provider::Nrw: return wcs201(hosts::nrw_wcs, "/geobasis/wcs_nw_dgm", "nw_dgm", "x", "y", axes("x", "y"));
    case Provider::Hessen: return wcs201(hosts::hessen_raster, "/raster/dgm1/ows", "he_dgm1", "E", "N", axes("x", "y"));
    case Provider::Brandenburg: return wcs201(hosts::brandenburg, "/ows/dgm_wcs", "bb_dgm", "x", "y", axes("x", "y"));
    // {e} and {n} are placeholders for the tile's position, left in the template; 32 is the UTM
    // zone and 1 the factor.
    case Provider::Bayern: return UtmKm{at(hosts::bayern_download, "/a/dgm/dgm1/{e}_{n}.tif"), 32, 1};
    case Provider::Nrcan: return Wcs111{at(hosts::nrcan, "/ows/elevation"), "dtm"};
    case Provider::Gsi:
      // Levels run from the deepest zoom to the shallowest. Each zoom step halves the width of a
      // tile on the ground, so a tile at 14 is 2 * 2 * 2 = 8 times as wide as one at 17.
      return XyzPng{{XyzLevel{at(hosts::gsi, "/xyz/dem1a_png/{z}/{x}/{y}.png"), 17},
                     XyzLevel{at(hosts::gsi, "/xyz/dem5a_png/{z}/{x}/{y}.png"), 15},
                     XyzLevel{at(hosts::gsi, "/xyz/dem_png/{z}/{x}/{y}.png"), 14}},
                    DemEncoding::Gsi};
    case Provider::IgnEs:
      return wcs201(hosts::ign_es_wcs, "/wcs-inspire/mdt", "Elevacion4258_5", "Long", "Lat", axes("Long", "Lat"));
    case Provider::Copernicus: break;
  }
  return Glo30{};
}

// Each entry says how its heights are to be read. Direct layers already give height above ground,
// whereas a surface model includes the ground itself and needs the terrain taken away. The form
// must match the layer, or trees would be wrong by the whole altitude of the site.
std::optional<CanopySource> catalogue_canopy(Provider provider) {
  using namespace source;
  const auto direct = [](SourceKind k) { return CanopySource{CanopyForm::Direct, std::move(k)}; };
  const auto surface = [](SourceKind k) { return CanopySource{CanopyForm::SurfaceModel, std::move(k)}; };
  switch (provider) {
    case Provider::Ign:
      return direct(WmsBil{at(hosts::ign, "/wms-r/wms"), "IGNF_LIDAR-HD_MNH_ELEVATION.ELEVATIONGRIDCOVERAGE.LAMB93"});
    // Same service and settings as the terrain, with just the coverage changed from dtm_05m to
    // dsm_05m, so a change of address or version has to be made in both functions.
    case Provider::Ahn: return surface(Wcs10{at(hosts::pdok, "/rws/ahn/wcs/v1_0"), "dsm_05m", "GEOTIFF", true});
    case Provider::Swisstopo: return surface(SwissStac{"ch.swisstopo.swisssurface3d-raster"});
    case Provider::Ea:
      return surface(wcs201(hosts::ea, "/spatialdata/lidar-composite-digital-surface-model-first-return-dsm-1m/wcs",
                            "df4e3ec3-315e-48aa-aaaf-b5ae74d7b2bb__Lidar_Composite_Elevation_FZ_DSM_1m", "X", "Y",
                            grid_ij()));
    case Provider::Srsp: return surface(Scotland{"dsm", 2});
    case Provider::Vlaanderen:
      return surface(Wcs10{at(hosts::vlaanderen, "/DHMV/wcs"), "DHMVII_DSM_1m", "GeoTIFF", false});
    case Provider::Nrw:
      // The one WCS source here marked direct: nDOM is a normalised surface model, with the ground
      // already removed.
      return direct(wcs201(hosts::nrw_wcs, "/geobasis/wcs_nw_ndom", "nw_ndom", "x", "y", axes("x", "y")));
    case Provider::Hessen:
      return surface(wcs201(hosts::hessen_raster, "/raster/dom1/ows", "dom1", "E", "N", axes("x", "y")));
    case Provider::Brandenburg:
      return surface(wcs201(hosts::brandenburg, "/ows/bdom_wcs", "bb_bdom", "x", "y", axes("x", "y")));
    // This file name has the zone number written before {e}, which the terrain template lacks, so
    // the zone stands both in the text and in the field.
    case Provider::Bayern: return surface(UtmKm{at(hosts::bayern_download, "/a/dom20/DOM/32{e}_{n}_20_DOM.tif"), 32, 5});
    case Provider::Nrcan: return surface(Wcs111{at(hosts::nrcan, "/ows/elevation"), "dsm"});
    // These four have no canopy source, though all but Copernicus do have an aerial photo.
    case Provider::Usgs:
    case Provider::Gsi:
    case Provider::IgnEs:
    case Provider::Copernicus: break;
  }
  return std::nullopt;
}

// Independent of the canopy table: Ea, Srsp and Nrcan have a surface model but no photo here, and
// Copernicus has neither.
std::optional<OrthoKind> catalogue_ortho(Provider provider) {
  using namespace ortho;
  switch (provider) {
    case Provider::Ign: return Wms{at(hosts::ign, "/wms-r/wms"), "HR.ORTHOIMAGERY.ORTHOPHOTOS"};
    case Provider::Usgs:
      return Arcgis{at(hosts::usgs_imagery, "/arcgis/rest/services/USGSNAIPImagery/ImageServer/exportImage")};
    case Provider::Ahn: return Wms{at(hosts::pdok, "/hwh/luchtfotorgb/wms/v1_0"), "Actueel_orthoHR"};
    case Provider::Swisstopo: return Wms{at(hosts::swisstopo_wms, "/"), "ch.swisstopo.swissimage"};
    case Provider::Vlaanderen: return Wms{at(hosts::vlaanderen, "/OMW/wms"), "OMWRGB25VL"};
    case Provider::Nrw: return Wms{at(hosts::nrw_wms, "/geobasis/wms_nw_dop"), "nw_dop_rgb"};
    case Provider::Hessen:
      return Wms{at(hosts::hessen_images, "/cgi-bin/lika-services/ogc-free-images.ows"), "he_dop20_rgb"};
    case Provider::Brandenburg: return Wms{at(hosts::brandenburg, "/mapproxy/dop20c/service/wms"), "bebb_dop20c"};
    // The 40 cm layer, which the Bayern text in relief_notes mentions; the two need to change
    // together.
    case Provider::Bayern: return Wms{at(hosts::bayern_wms, "/od/wms/dop/v1/dop40"), "by_dop40c"};
    // A tile pyramid rather than a map service, so it takes a URL template with placeholders and a
    // fixed zoom of 18.
    case Provider::Gsi: return Xyz{at(hosts::gsi, "/xyz/seamlessphoto/{z}/{x}/{y}.jpg"), 18};
    case Provider::IgnEs: return Wms{at(hosts::ign_es_wms, "/wms-inspire/pnoa-ma"), "OI.OrthoimageCoverage"};
    case Provider::Ea:
    case Provider::Srsp:
    case Provider::Nrcan:
    case Provider::Copernicus: break;
  }
  return std::nullopt;
}

// The texts are French sentences describing limits of the data chosen above, so replacing a
// provider's source may make its note untrue. Unlike the other lookups this one has a default: a
// new provider compiles without complaint and has no note.
std::vector<std::string> relief_notes(Provider provider) {
  switch (provider) {
    case Provider::Brandenburg:
      return {"hauteur des arbres issue d'un modèle de surface photogrammétrique (bDOM), moins précis que le lidar"};
    case Provider::Bayern:
      return {"hauteur des arbres issue d'un modèle de surface photogrammétrique (DOM20) ; orthophoto à 40 cm (seule "
              "résolution ouverte en Bavière)"};
    case Provider::IgnEs:
      return {"relief dégradé : MNT 5 m de l'IGN espagnol arrondi au mètre ; paliers lissés par déquantification "
              "(pentes plausibles, mais les ondulations fines des greens et des bunkers manquent)"};
    case Provider::Copernicus:
      return {"relief très dégradé : Copernicus GLO-30 (30 m, modèle de SURFACE : arbres et bâtiments relèvent le "
              "sol), repli mondial faute de lidar ouvert connu ici ; greens, bunkers et pentes fines absents"};
    default: return {};
  }
}

// The visitor is instantiated once per source type, and if constexpr discards the branches for the
// others; with a plain if, each instantiation would have to compile accesses to fields its type
// lacks.
std::string source_text(const SourceKind& kind) {
  using namespace source;
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  return std::visit(
      [&](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, WmsBil>) {
          return "WmsBil { base: " + quoted(k.base) + ", layer: " + quoted(k.layer) + " }";
        } else if constexpr (std::is_same_v<T, ArcgisExport>) {
          return "ArcgisExport { base: " + quoted(k.base) + " }";
        } else if constexpr (std::is_same_v<T, Wcs10>) {
          return "Wcs10 { base: " + quoted(k.base) + ", coverage: " + quoted(k.coverage) +
                 ", format: " + quoted(k.format) + ", bilinear: " + b(k.bilinear) + " }";
        } else if constexpr (std::is_same_v<T, Wcs111>) {
          return "Wcs111 { base: " + quoted(k.base) + ", identifier: " + quoted(k.identifier) + " }";
        } else if constexpr (std::is_same_v<T, Wcs201>) {
          return "Wcs201 { base: " + quoted(k.base) + ", coverage: " + quoted(k.coverage) + ", axes: (" +
                 quoted(k.axes.first) + ", " + quoted(k.axes.second) + "), scale: " + text_of(k.scale) + " }";
        } else if constexpr (std::is_same_v<T, XyzPng>) {
          std::string levels;
          for (const XyzLevel& l : k.levels) {
            // The separator goes before every level except the first, so an empty list prints as
            // [].
            if (!levels.empty()) levels += ", ";
            levels += "XyzLevel { template: " + quoted(l.url_template) + ", zoom: " + std::to_string(l.zoom) + " }";
          }
          return "XyzPng { levels: [" + levels + "], encoding: " + std::string(text_of(k.encoding)) + " }";
        } else if constexpr (std::is_same_v<T, SwissStac>) {
          return "SwissStac { collection: " + quoted(k.collection) + " }";
        } else if constexpr (std::is_same_v<T, Glo30>) {
          return "Glo30";
        } else if constexpr (std::is_same_v<T, UtmKm>) {
          // The template is printed with its placeholders unfilled, followed for example by zone:
          // 32, factor: 5.
          return "UtmKm { template: " + quoted(k.url_template) + ", zone: " + std::to_string(k.zone) +
                 ", factor: " + std::to_string(k.factor) + " }";
        } else {
          // Scotland is what remains after the tests above. A new source type needs its own branch
          // before this one: without product and factor fields it would not compile here, and with
          // them it would be printed as Scotland.
          return "Scotland { product: " + quoted(k.product) + ", factor: " + std::to_string(k.factor) + " }";
        }
      },
      kind);
}

}  // namespace lindoveau::fetch
