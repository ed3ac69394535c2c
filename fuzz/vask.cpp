// A course package's files as the game and the generator read them:
// course.json as the package (with the checks of its file paths) and as its
// extension layer, checked against each other when both read; and the
// vegetation file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vask/extensions_json.hpp"
#include "vask/paths.hpp"
#include "vask/records_json.hpp"
#include "vask/validate.hpp"
#include "vask/vegetation_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto package = vask::read_package_text(text);
  const auto extensions = vask::read_extensions_text(text);
  if (package) {
    (void)vask::is_contained_path(package->terrain.heightmap);
    (void)vask::is_contained_path(package->terrain.surface_map);
    (void)vask::validate_package(*package, std::nullopt);
    if (extensions) (void)vask::validate_extensions(*package, *extensions);
  }
  (void)vask::read_vegetation_text(text);
  return 0;
}
