/*
 * Stores a baked tree atlas on disk under a name made from a hash of its inputs, and bakes again
 * when no usable file answers to that hash. load_or_bake_impostors computes the key, tries
 * read_impostor_cache, and on a miss passes the same key to bake_and_cache_impostors, which draws,
 * logs and writes. The encoder and decoder share one byte layout and must change together. The
 * functions share no state but the files: a read refreshes the modification time by which a later
 * write chooses what to remove.
 */
#include "quorvane/scene/impostor_cache.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/fnv.hpp"
#include "common/format.hpp"
#include "quorvane/files/plain_file.hpp"

namespace quorvane::scene::trees {

namespace {

constexpr std::string_view file_tag = "QVIMPOST";
// Tag, version, key, width and height: 28 bytes. The fields therefore start at 0, 8, 12, 20 and
// 24, offsets that decode_impostor_cache writes out as plain numbers.
constexpr std::size_t header_size = 8 + 4 + 8 + 4 + 4;

struct Hasher {
  std::uint64_t h = common::fnv1a64_offset_basis;
  // Feeds the running hash back in as the starting value, so successive calls act like one joined
  // run of bytes. Field boundaries leave no trace, which is why list lengths are hashed too.
  void bytes(const void* p, std::size_t n) { h = common::fnv1a64({static_cast<const char*>(p), n}, h); }
  // Hashes the object's memory as it lies. A type with padding would bring in bytes of no fixed
  // value and make the key unstable, so structures are passed field by field.
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  void vec(glm::vec3 v) {
    value(v.x);
    value(v.y);
    value(v.z);
  }
  // The size goes in before the pixels, so a 2×8 and a 4×4 image with the same bytes differ. A
  // null image counts as a single 32-bit zero.
  void image(const engine::RgbaImage* im) {
    if (!im) {
      value(std::uint32_t{0});
      return;
    }
    value(im->width);
    value(im->height);
    bytes(im->pixels.data(), im->pixels.size());
  }
};

// Appends the value in the machine's own byte order. The argument's type sets the width in the
// file, so each header field must keep the size counted in header_size.
template <class T>
void put(std::string& out, T v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out.append(b, sizeof v);
}

// Does no bounds check: the caller must have checked the length. The copy is needed because
// offsets such as 12 are not aligned for a 64-bit read.
template <class T>
T get(std::string_view bytes, std::size_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

}  // namespace

std::uint64_t impostor_bake_key(std::span<const TreeShape> shapes, const SpeciesPhotos& photos,
                                const engine::RgbaImage& broadleaf_atlas,
                                const engine::RgbaImage& conifer_atlas) {
  Hasher h;
  h.value(impostor_bake_version);
  h.value(impostor_atlas_px_width);
  h.value(impostor_cell_width);
  h.value(impostor_side_height);
  h.value(impostor_block_height);
  h.bytes(impostor_background.data(), impostor_background.size());
  // A leaf image is hashed once however many species share it.
  std::vector<const engine::RgbaImage*> seen;
  // Images are told apart by address. For leaf images A, B, A the hash receives A's pixels, 0, B's
  // pixels, 1, then just 0. The index still records which image each shape uses.
  const auto image_index = [&](const engine::RgbaImage* im) {
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == im) return static_cast<std::uint32_t>(i);
    seen.push_back(im);
    h.image(im);
    return static_cast<std::uint32_t>(seen.size() - 1);
  };
  h.value(static_cast<std::uint64_t>(shapes.size()));
  for (const TreeShape& s : shapes) {
    const auto sp = static_cast<std::size_t>(s.species);
    // A species number beyond the photo tables gets no photo and no bark mean, instead of an index
    // past their end.
    const BakeInputs in = bake_inputs(s.species, sp < species_count ? photos.foliage[sp] : nullptr,
                                      broadleaf_atlas, conifer_atlas,
                                      sp < species_count ? photos.bark_mean[sp] : std::nullopt);
    h.value(image_index(in.leaf_image));
    h.vec(in.leaf_tint);
    h.vec(in.bark_colour);
    h.value(s.species);
    h.value(s.stretch);
    // Counts precede the lists so that a card or branch moved from one shape to the next changes
    // the key.
    h.value(static_cast<std::uint64_t>(s.cards.size()));
    for (const LeafCard& c : s.cards) {
      h.vec(c.position);
      h.vec(c.normal);
      h.vec(c.up);
      h.value(c.size);
      h.value(c.cell);
      h.value(c.mirrored);
    }
    h.value(static_cast<std::uint64_t>(s.branches.size()));
    for (const Branch& b : s.branches) {
      h.value(static_cast<std::uint64_t>(b.points.size()));
      for (glm::vec3 p : b.points) h.vec(p);
      // Radii carry their own count, since nothing here requires one per point.
      h.value(static_cast<std::uint64_t>(b.radii.size()));
      if (!b.radii.empty()) h.bytes(b.radii.data(), b.radii.size() * sizeof(float));
    }
  }
  return h.h;
}

std::string encode_impostor_cache(std::uint64_t key, const engine::RgbaImage& atlas) {
  std::string out;
  out.reserve(header_size + atlas.pixels.size() + 8);
  out.append(file_tag);
  put(out, impostor_bake_version);
  put(out, key);
  put(out, atlas.width);
  put(out, atlas.height);
  out.append(reinterpret_cast<const char*>(atlas.pixels.data()), atlas.pixels.size());
  // The sum is computed before put appends it, so it covers the header and pixels but not itself.
  put(out, common::fnv1a64(out));
  return out;
}

// The order of the checks matters: the length makes the header readable, the version vouches for
// the layout, and the size must agree before the checksum is compared.
std::expected<engine::RgbaImage, std::string> decode_impostor_cache(std::string_view bytes,
                                                                    std::uint64_t key) {
  // At least 36 bytes are required, so the fixed header reads and the final 8-byte sum stay inside
  // the buffer.
  if (bytes.size() < header_size + 8 || bytes.substr(0, file_tag.size()) != file_tag)
    return std::unexpected(std::string("ce n'est pas un fichier d'imposteurs"));
  const auto version = get<std::uint32_t>(bytes, 8);
  if (version != impostor_bake_version)
    return std::unexpected(common::format("version {} au lieu de {}", version, impostor_bake_version));
  if (get<std::uint64_t>(bytes, 12) != key)
    return std::unexpected(std::string("fait pour d'autres modèles ou réglages"));
  const auto width = get<std::uint32_t>(bytes, 20);
  const auto height = get<std::uint32_t>(bytes, 24);
  // Widened before multiplying: 32768×32768×4 is 2^32, which would wrap to 0 in 32 bits.
  const std::uint64_t pixel_bytes = std::uint64_t{width} * height * 4;
  // The length must match exactly, so a cut file and one with extra bytes are both refused. A
  // 1536×768 atlas takes 28 + 4718592 + 8 = 4718628 bytes.
  if (header_size + pixel_bytes + 8 != bytes.size())
    return std::unexpected(common::format("{} octets au lieu de {}", bytes.size(), header_size + pixel_bytes + 8));
  const std::size_t body = bytes.size() - 8;
  if (common::fnv1a64(bytes.substr(0, body)) != get<std::uint64_t>(bytes, body))
    return std::unexpected(std::string("somme de contrôle fausse (fichier abîmé)"));
  engine::RgbaImage atlas;
  atlas.width = width;
  atlas.height = height;
  atlas.pixels.assign(bytes.begin() + header_size, bytes.begin() + static_cast<std::ptrdiff_t>(body));
  return atlas;
}

// The prefix and extension must keep matching the filter in impostor_cache_files, or old atlases
// would no longer be found for removal.
std::filesystem::path impostor_cache_file(const std::filesystem::path& cache_root, std::uint64_t key) {
  return cache_root / "imposteurs" / common::format("arbres-{:016x}.bin", key);
}

std::vector<std::filesystem::path> impostor_cache_files(const std::filesystem::path& cache_root) {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  std::error_code ec;
  // The error-code forms keep a missing folder from throwing: the loop does not run and the list
  // is empty. An error midway ends the walk with what was found so far.
  for (std::filesystem::directory_iterator it(cache_root / "imposteurs", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code entry;
    if (!name.starts_with("arbres-") || !name.ends_with(".bin") || !it->is_regular_file(entry)) continue;
    // A file whose time cannot be read is left out, as it could not be ranked.
    const auto written = it->last_write_time(entry);
    if (!entry) found.emplace_back(written, it->path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::filesystem::path> files;
  for (auto& f : found) files.push_back(std::move(f.second));
  return files;
}

std::optional<engine::RgbaImage> read_impostor_cache(const std::optional<std::filesystem::path>& cache_root,
                                                     std::uint64_t key, const engine::Log* log) {
  if (!cache_root) return std::nullopt;
  const std::filesystem::path file = impostor_cache_file(*cache_root, key);
  std::error_code ec;
  // A missing file is the ordinary first-run case and returns without a log line.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  auto bytes = files::read_file_whole(file);
  if (!bytes) {
    if (log) log->warn("imposteurs en cache illisibles : " + bytes.error());
    return std::nullopt;
  }
  auto atlas = decode_impostor_cache(*bytes, key);
  if (!atlas) {
    if (log) log->info(common::format("imposteurs en cache ignorés ({}) : {}", file.string(), atlas.error()));
    return std::nullopt;
  }
  // Used now: the last to go when newer atlases are written.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
  return std::move(*atlas);
}

void write_impostor_cache(const std::optional<std::filesystem::path>& cache_root, std::uint64_t key,
                          const engine::RgbaImage& atlas, const engine::Log* log) {
  if (!cache_root) return;
  const std::filesystem::path file = impostor_cache_file(*cache_root, key);
  if (auto made = files::create_folder(file.parent_path()); !made) {
    if (log) log->warn("imposteurs non mis en cache : " + made.error());
    return;
  }
  // Returning on failure skips the removal below, so a failed write costs no older atlas.
  if (auto written = common::write_file_atomic(file, encode_impostor_cache(key, atlas)); !written) {
    if (log) log->warn("imposteurs non mis en cache : " + written.error());
    return;
  }
  // The oldest atlases beyond the slots go, and the single file of older
  // games ("arbres.bin", one atlas whatever the key).
  std::vector<std::filesystem::path> old = impostor_cache_files(*cache_root);
  // The list is newest first, so dropping the first four entries leaves those to delete: of six
  // files, the two oldest.
  if (old.size() > impostor_cache_slots) old.erase(old.begin(), old.begin() + impostor_cache_slots);
  else old.clear();
  old.push_back(file.parent_path() / "arbres.bin");
  for (const auto& f : old) {
    std::error_code ec;
    // Keeps the file just written even if other files bear later times and push it past the slots.
    if (f != file) std::filesystem::remove(f, ec);
  }
}

std::string impostor_bake_log_line(std::uint32_t width, std::uint32_t height, double milliseconds) {
  return common::format("imposteurs cuits : {}×{} px, {:.0} ms", width, height, milliseconds);
}

engine::RgbaImage bake_and_cache_impostors(const KitPictures& pics, const SpeciesPhotos& photos,
                                           const std::optional<std::filesystem::path>& cache_root,
                                           std::uint64_t key, const engine::Log* log) {
  const auto start = std::chrono::steady_clock::now();
  engine::RgbaImage atlas = bake_impostor_atlas(pics.shapes, photos, pics.broadleaf_atlas, pics.conifer_atlas);
  // Taken before the write, so the logged time covers the bake alone.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (log) log->info(impostor_bake_log_line(atlas.width, atlas.height, ms));
  write_impostor_cache(cache_root, key, atlas, log);
  return atlas;
}

engine::RgbaImage load_or_bake_impostors(const KitPictures& pics, const SpeciesPhotos& photos,
                                         const std::optional<std::filesystem::path>& cache_root,
                                         const engine::Log* log) {
  const std::uint64_t key = impostor_bake_key(pics.shapes, photos, pics.broadleaf_atlas, pics.conifer_atlas);
  if (auto cached = read_impostor_cache(cache_root, key, log)) {
    if (log) log->debug(common::format("imposteurs lus en cache : {}×{} px", cached->width, cached->height));
    return std::move(*cached);
  }
  return bake_and_cache_impostors(pics, photos, cache_root, key, log);
}

}  // namespace quorvane::scene::trees
