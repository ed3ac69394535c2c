// Writes small uncompressed little-endian TIFF files for the GeoTIFF tests:
// float32 samples, tiles or strips, the GeoTIFF tags and GDAL_NODATA. The
// directory comes right after the header and the pixel data last, as in a
// cloud-optimised file, so a test knows where every chunk lies.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lindoveau::testing {

// The chunk sizes are used as divisors: strips need a width and rows_per_strip above 0, tiles need
// tile_height above 0 as well. When values is not empty it must hold width × height samples; when
// empty, the pixels are written as 0.
struct TiffSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t tile_width = 0;  // 0: strips of `rows_per_strip` rows
  std::uint32_t tile_height = 0;
  std::uint32_t rows_per_strip = 1;
  std::vector<float> values;  // width × height, row-major
  std::vector<double> tiepoint;
  std::vector<double> scale;
  std::vector<double> transformation;
  std::vector<std::uint16_t> geo_keys;
  std::string nodata;  // written with its final NUL when not empty
  // Tags forced to a LONG value after the others are set (broken files).
  std::map<std::uint16_t, std::uint32_t> forced;
};

// chunk_offsets runs row by row over the chunks and gives where the pixels really lie, even when
// the offsets tag in the file was forced to something else.
struct BuiltTiff {
  std::string bytes;
  std::vector<std::uint64_t> chunk_offsets;
  std::uint64_t chunk_bytes = 0;  // every chunk is stored whole
};

// The offsets depend on the size of the directory and of its values, so the tags are gathered
// first with zero offsets of the final size, then the layout is computed, the offsets are filled
// in and the bytes are written in that same order. The map keeps the tags ascending, as TIFF
// requires.
inline BuiltTiff build_tiff(const TiffSpec& spec) {
  struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string data;  // little-endian value bytes
  };
  std::map<std::uint16_t, Entry> tags;
  // Copies the value's bytes as they lie in memory, so the output is little-endian on a
  // little-endian host. The argument's type sets the width written, hence the explicit casts at
  // the calls.
  auto put = [](std::string& s, auto v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
  auto shorts = [&](std::uint16_t tag, std::vector<std::uint16_t> v) {
    Entry e{3, static_cast<std::uint32_t>(v.size()), {}};
    for (auto x : v) put(e.data, x);
    tags[tag] = e;
  };
  auto longs = [&](std::uint16_t tag, std::vector<std::uint32_t> v) {
    Entry e{4, static_cast<std::uint32_t>(v.size()), {}};
    for (auto x : v) put(e.data, x);
    tags[tag] = e;
  };
  // An empty vector leaves the tag out of the directory instead of writing one with count 0.
  auto doubles = [&](std::uint16_t tag, const std::vector<double>& v) {
    if (v.empty()) return;
    Entry e{12, static_cast<std::uint32_t>(v.size()), {}};
    for (auto x : v) put(e.data, x);
    tags[tag] = e;
  };

  const bool tiled = spec.tile_width > 0;
  const std::uint32_t cw = tiled ? spec.tile_width : spec.width;
  const std::uint32_t ch = tiled ? spec.tile_height : spec.rows_per_strip;
  // Rounds up so that a partial chunk at the edge counts: width 36 with tiles of 16 gives (36 +
  // 15) / 16 = 3.
  const std::uint32_t across = (spec.width + cw - 1) / cw;
  const std::uint32_t down = (spec.height + ch - 1) / ch;
  const std::uint32_t chunks = across * down;
  // Four bytes per float32 sample, widened to 64 bits before multiplying. Edge chunks have this
  // size too, because they are padded.
  const std::uint64_t chunk_bytes = std::uint64_t{cw} * ch * 4;

  longs(256, {spec.width});
  longs(257, {spec.height});
  shorts(258, {32});
  shorts(259, {1});
  shorts(262, {1});
  shorts(277, {1});
  shorts(284, {1});
  shorts(339, {3});
  std::vector<std::uint32_t> zero(chunks, 0);
  std::vector<std::uint32_t> counts(chunks, static_cast<std::uint32_t>(chunk_bytes));
  const std::uint16_t offsets_tag = tiled ? 324 : 273;
  const std::uint16_t counts_tag = tiled ? 325 : 279;
  if (tiled) {
    longs(322, {spec.tile_width});
    longs(323, {spec.tile_height});
  } else {
    longs(278, {spec.rows_per_strip});
  }
  longs(offsets_tag, zero);
  longs(counts_tag, counts);
  doubles(33550, spec.scale);
  doubles(33922, spec.tiepoint);
  doubles(34264, spec.transformation);
  if (!spec.geo_keys.empty()) shorts(34735, spec.geo_keys);
  if (!spec.nodata.empty()) {
    Entry e{2, static_cast<std::uint32_t>(spec.nodata.size() + 1), spec.nodata + std::string(1, '\0')};
    tags[42113] = e;
  }
  // Runs before the layout, so a tag added here is counted in the directory size. Offsets and byte
  // counts need one value per chunk, so the forced value is repeated; other tags get a single one.
  for (auto [tag, value] : spec.forced) {
    const bool per_chunk = tag == offsets_tag || tag == counts_tag;
    longs(tag, per_chunk ? std::vector<std::uint32_t>(chunks, value) : std::vector<std::uint32_t>{value});
  }

  // Layout: header, directory, values that do not fit in an entry, pixels.
  const std::uint64_t ifd_size = 2 + 12 * tags.size() + 4;
  std::uint64_t extra = 8 + ifd_size;
  std::map<std::uint16_t, std::uint64_t> value_offsets;
  for (auto& [tag, e] : tags) {
    // Values of up to 4 bytes sit inside the entry. Longer ones go after the directory, padded to
    // an even length; the writing loop below must keep the same order and padding or the offsets
    // no longer match.
    if (e.data.size() > 4) {
      value_offsets[tag] = extra;
      extra += e.data.size() + (e.data.size() & 1);
    }
  }
  const std::uint64_t data_start = extra;
  BuiltTiff out;
  out.chunk_bytes = chunk_bytes;
  for (std::uint32_t i = 0; i < chunks; ++i) out.chunk_offsets.push_back(data_start + i * chunk_bytes);
  // Replaces the zeros with the real offsets. The byte length stays the same, so the layout
  // computed above still holds.
  if (!spec.forced.contains(offsets_tag)) {
    Entry& e = tags[offsets_tag];
    e.data.clear();
    for (auto o : out.chunk_offsets) put(e.data, static_cast<std::uint32_t>(o));
  }

  std::string& b = out.bytes;
  b = std::string("II*\0", 4);
  put(b, std::uint32_t{8});
  put(b, static_cast<std::uint16_t>(tags.size()));
  for (auto& [tag, e] : tags) {
    put(b, tag);
    put(b, e.type);
    put(b, e.count);
    if (e.data.size() > 4) {
      put(b, static_cast<std::uint32_t>(value_offsets[tag]));
    } else {
      std::string inline_value = e.data;
      inline_value.resize(4, '\0');
      b += inline_value;
    }
  }
  put(b, std::uint32_t{0});
  for (auto& [tag, e] : tags) {
    if (e.data.size() > 4) {
      b += e.data;
      if (e.data.size() & 1) b += '\0';
    }
  }
  for (std::uint32_t cr = 0; cr < down; ++cr) {
    for (std::uint32_t cc = 0; cc < across; ++cc) {
      for (std::uint32_t i = 0; i < ch; ++i) {
        for (std::uint32_t j = 0; j < cw; ++j) {
          const std::uint64_t row = std::uint64_t{cr} * ch + i;
          const std::uint64_t col = std::uint64_t{cc} * cw + j;
          float v = 0.0f;
          // Samples past the image edge are padding and stay 0: with width 36 and tiles of 16, the
          // third tile covers columns 32 to 47 and pads 36 to 47.
          if (row < spec.height && col < spec.width && !spec.values.empty()) v = spec.values[row * spec.width + col];
          put(b, v);
        }
      }
    }
  }
  return out;
}

}  // namespace lindoveau::testing
