/*
 * Moves course packages, their extension layer and vegetation between disk and memory, with
 * failures reported as PackageError. Loading reads a whole file into a string and parses it; a
 * package then has the paths it names checked. Package and layer share one course.json, so each is
 * read from it by a separate call. Saving a package goes through package_text, which checks the
 * layer, merges it, refuses non-finite numbers and renders the text before the target is touched.
 */
#include "vask/files.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "common/atomic_file.hpp"
#include "common/os_error.hpp"
#include "json/write.hpp"
#include "vask/extensions_json.hpp"
#include "vask/paths.hpp"
#include "vask/records_json.hpp"
#include "vask/vegetation_json.hpp"

namespace vask {

namespace {

PackageError io_error(int errnum) {
  return PackageError{PackageError::Kind::Io,
                      common::os_error_text(errnum) + " (os error " + std::to_string(errnum) + ")"};
}

// An error number can be described as a system error only in these two categories; another
// category numbers its errors in its own way, so its own message is used.
PackageError io_error(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return io_error(ec.value());
  }
  return PackageError{PackageError::Kind::Io, ec.message()};
}

PackageError json_error(const json::Error& e) { return PackageError{PackageError::Kind::Json, e.text()}; }

PackageError json_error(std::string text) {
  return PackageError{PackageError::Kind::Json, std::move(text)};
}

// Lets unique_ptr close the file on every return from read_file; it is not called when fopen gave
// null.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

PackageResult<std::string> read_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::unexpected(io_error(errno));
  std::string bytes;
  char buf[65536];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    bytes.append(buf, n);
    // A short read means end of file or an error, and ferror tells them apart. A file of 70000
    // bytes gives 65536, then 4464 and stops; one of exactly 65536 needs a second read that
    // returns 0.
    if (n < sizeof buf) {
      // The C standard does not require fread to set errno, so a zero becomes EIO rather than an
      // error numbered 0.
      if (std::ferror(f.get())) return std::unexpected(io_error(errno ? errno : EIO));
      break;
    }
  }
  return bytes;
}

PackageResult<void> create_folder(const std::filesystem::path& folder) {
  // The parent path of a bare file name is empty, and then there is no folder to create.
  if (folder.empty()) return {};
  std::error_code ec;
  // A folder that already exists is not an error, so repeated saves pass.
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(io_error(ec));
  return {};
}

PackageResult<void> write_file(const std::filesystem::path& path, const std::string& text) {
  auto written = common::write_file_atomic(path, text);
  if (!written) return std::unexpected(PackageError{PackageError::Kind::Io, written.error()});
  return {};
}

// The merge appends extension entries beyond the package's lists as elements
// that no longer read as holes or tees; such a layer is refused.
std::optional<std::string> surplus_extensions(const CoursePackage& package,
                                              const Extensions& extensions) {
  // Must come before the loop, which uses positions in the extension list to index package.holes.
  // Fewer extension holes than package holes are accepted.
  if (extensions.holes.size() > package.holes.size()) {
    return "extensions : " + std::to_string(extensions.holes.size()) + " trous au lieu de " +
           std::to_string(package.holes.size());
  }
  for (std::size_t i = 0; i < extensions.holes.size(); ++i) {
    const Hole& hole = package.holes[i];
    const std::size_t n = extensions.holes[i].tees.size();
    if (n > hole.tees.size()) {
      return "trou " + std::to_string(hole.number) + " : " + std::to_string(n) +
             " extensions de départ pour " + std::to_string(hole.tees.size()) + " départs";
    }
  }
  return std::nullopt;
}

}  // namespace

std::string PackageError::message() const {
  return (kind == Kind::Io ? "E/S : " : "JSON : ") + text;
}

PackageResult<CoursePackage> load_package(const std::filesystem::path& folder) {
  auto bytes = read_file(folder / package_file_name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto package = read_package_text(*bytes);
  if (!package) return std::unexpected(json_error(package.error()));
  const Terrain& t = package->terrain;
  // An absent optional path is entered as null and skipped below. The pointers refer into package,
  // so it must not be moved from before the loop ends.
  const std::string* paths[] = {&t.heightmap, &t.surface_map, t.ortho ? &*t.ortho : nullptr,
                                package->vegetation ? &*package->vegetation : nullptr};
  for (const std::string* path : paths) {
    if (path && !is_contained_path(*path)) {
      return std::unexpected(json_error("chemin hors du dossier du parcours : " + *path));
    }
  }
  return std::move(*package);
}

PackageResult<Extensions> load_extensions(const std::filesystem::path& folder) {
  auto bytes = read_file(folder / package_file_name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto extensions = read_extensions_text(*bytes);
  if (!extensions) return std::unexpected(json_error(extensions.error()));
  return std::move(*extensions);
}

PackageResult<VegetationFile> load_vegetation(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto vegetation = read_vegetation_text(*bytes);
  if (!vegetation) return std::unexpected(json_error(vegetation.error()));
  return std::move(*vegetation);
}

PackageResult<std::string> package_text(const CoursePackage& package,
                                        const Extensions& extensions) {
  // Has to precede the merge: afterwards a surplus entry is just one more element of the package's
  // list.
  if (auto surplus = surplus_extensions(package, extensions)) {
    return std::unexpected(json_error(std::move(*surplus)));
  }
  json::Value value = to_json(package);
  // The layer is the overlay, so its value wins where both sides write the same plain key.
  merge_json(value, to_json(extensions));
  // Searching the merged value covers numbers from both sides; an unnoticed one would be printed
  // as null.
  if (auto path = find_non_finite(value)) {
    return std::unexpected(json_error(non_finite_message(*path)));
  }
  // Sorting makes the key order independent of where the merge appended new keys.
  return json::write_pretty(value, json::KeyOrder::sorted);
}

PackageResult<void> save_package(const std::filesystem::path& folder,
                                 const CoursePackage& package, const Extensions& extensions) {
  if (auto made = create_folder(folder); !made) return made;
  auto text = package_text(package, extensions);
  if (!text) return std::unexpected(std::move(text.error()));
  // Reached only with a complete text, so a refused package leaves an existing course.json as it
  // was.
  return write_file(folder / package_file_name, *text);
}

PackageResult<void> save_vegetation(const std::filesystem::path& file,
                                    const VegetationFile& vegetation) {
  if (auto made = create_folder(file.parent_path()); !made) return made;
  if (auto path = find_non_finite(vegetation)) {
    return std::unexpected(json_error(non_finite_message(*path)));
  }
  return write_file(file, write_vegetation_text(vegetation));
}

}  // namespace vask
