// lindoveau-preview: draws the preview picture of a course folder that is
// already written, from its own surface map, holes, trees and boundary.
//
//   lindoveau-preview DOSSIER [FICHIER]
//
// Writes DOSSIER/preview.png, or FICHIER when given. The demo course's
// picture is made this way after its generator has run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lindoveau/folder_preview.hpp"

namespace {

constexpr std::string_view usage =
    "utilisation : lindoveau-preview DOSSIER [FICHIER]\n"
    "  écrit l'aperçu du parcours de DOSSIER dans DOSSIER/preview.png (ou FICHIER)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help") {
    std::fputs(usage.data(), argc < 2 || argc > 3 ? stderr : stdout);
    return argc < 2 || argc > 3 ? 2 : 0;
  }
  const std::filesystem::path folder = argv[1];
  const std::filesystem::path out = argc == 3 ? std::filesystem::path(argv[2]) : folder / "preview.png";
  auto png = lindoveau::preview::folder_preview_png(folder);
  if (!png) {
    std::fprintf(stderr, "lindoveau-preview : %s\n", png.error().full_text().c_str());
    return 1;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(png->data(), static_cast<std::streamsize>(png->size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "lindoveau-preview : écriture impossible : %s\n", out.string().c_str());
    return 1;
  }
  return 0;
}
