// texkit: turns the photos of installed Debian game packages into the
// game's asset folder layout. Called by the build (make_assets.cmake), one
// output per call:
//   texkit layer SRC COLOR.jpg NH.jpg TIMES MAX R G B DESAT STRENGTH
//   texkit card SRC DST.png MAX R G B [X0 Y0 X1 Y1]   (crop, in fractions)
//   texkit atlas DST.png CELL SRC1 SRC2 SRC3 SRC4
#include <cstdio>
#include <string>
#include <vector>

#include "texkit/image.hpp"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "texkit : %s\n", text.c_str());
  return 1;
}

int usage() {
  return fail(
      "usage : texkit layer SRC COULEUR NH FOIS MAX R V B DESAT RELIEF | card SRC DST MAX R V B [X0 Y0 X1 Y1] | "
      "atlas DST CELLULE SRC1 SRC2 SRC3 SRC4");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 11 && a[0] == "layer") {
      auto src = texkit::read_image(a[1]);
      if (!src) return fail(src.error());
      texkit::Image img = texkit::tile(*src, std::stoul(a[4]), std::stoul(a[5]));
      img = texkit::desaturate(texkit::tint(img, std::stof(a[6]), std::stof(a[7]), std::stof(a[8])), std::stof(a[9]));
      if (auto w = texkit::write_image(img, a[2]); !w) return fail(w.error());
      if (auto w = texkit::write_image(texkit::normal_height(img, std::stof(a[10])), a[3]); !w) return fail(w.error());
      return 0;
    }
    if ((a.size() == 7 || a.size() == 11) && a[0] == "card") {
      auto src = texkit::read_image(a[1]);
      if (!src) return fail(src.error());
      texkit::Image img = *src;
      if (a.size() == 11)
        img = texkit::crop(img, std::stof(a[7]), std::stof(a[8]), std::stof(a[9]), std::stof(a[10]));
      const std::uint32_t max = std::stoul(a[3]);
      if (img.width > max || img.height > max) img = texkit::resize(img, max, max, false);
      img = texkit::tint(img, std::stof(a[4]), std::stof(a[5]), std::stof(a[6]));
      if (auto w = texkit::write_image(img, a[2]); !w) return fail(w.error());
      return 0;
    }
    if (a.size() == 7 && a[0] == "atlas") {
      std::vector<texkit::Image> cells;
      for (std::size_t i = 3; i < 7; ++i) {
        auto src = texkit::read_image(a[i]);
        if (!src) return fail(src.error());
        cells.push_back(std::move(*src));
      }
      if (auto w = texkit::write_image(texkit::atlas_2x2(cells, std::stoul(a[2])), a[1]); !w) return fail(w.error());
      return 0;
    }
  } catch (const std::exception&) {
    return fail("nombre attendu dans les arguments");
  }
  return usage();
}
