// Package files: loading and saving course.json (package and extension layer)
// and the vegetation file, with their one error type.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "vask/extensions.hpp"
#include "vask/package.hpp"
#include "vask/vegetation.hpp"

namespace vask {

struct PackageError {
  enum class Kind : std::uint8_t {
    Io,    // the system's input/output error
    Json,  // the JSON reader's or writer's error
  };
  Kind kind = Kind::Io;
  // Io: the system's description, e.g. "fichier ou dossier introuvable (os error 2)".
  // Json: the error text, with " at line L column C" when it comes from reading text.
  std::string text;

  // "E/S : " or "JSON : " followed by the text.
  std::string message() const;
  friend bool operator==(const PackageError&, const PackageError&) = default;
};

template <class T>
using PackageResult = std::expected<T, PackageError>;

// Reads folder/course.json as the package. Refuses a package whose heightmap,
// surface_map, ortho or vegetation path is absolute or leaves the folder.
PackageResult<CoursePackage> load_package(const std::filesystem::path& folder);

// Reads folder/course.json as the extension layer.
PackageResult<Extensions> load_extensions(const std::filesystem::path& folder);

// Reads the vegetation file at `file`.
PackageResult<VegetationFile> load_vegetation(const std::filesystem::path& file);

// Writes folder/course.json (folder created with its parents): the package with
// the extension layer merged in, keys sorted, two-space indent, no final line
// break. The text goes to "course.json.tmp", which then replaces the target.
// Refused, writing nothing, when a number is not finite or the layer holds
// more holes than the package, or more tee entries than a hole has tees.
PackageResult<void> save_package(const std::filesystem::path& folder,
                                 const CoursePackage& package, const Extensions& extensions);

// Writes the vegetation file at `file` (parent folder created) as one compact
// line, through "<file>.tmp". Refused, writing nothing, when a number is not finite.
PackageResult<void> save_vegetation(const std::filesystem::path& file,
                                    const VegetationFile& vegetation);

// The pretty text of course.json, as save_package writes it.
PackageResult<std::string> package_text(const CoursePackage& package, const Extensions& extensions);

}  // namespace vask
