// The TIFF decoding facility under the GeoTIFF readers: a libtiff decoder
// over a memory buffer or over any readable and seekable byte source, tag
// values by number, the first image decoded into typed samples, and its
// chunks (tiles, or strips) one by one.
//
// Data from the network is untrusted: every decoded size is checked against
// fixed caps, and each chunk's against what its stored bytes can decode to,
// before anything is allocated; a memory buffer's chunk offsets and byte
// counts are checked against its length by libtiff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lindoveau/error.hpp"

namespace lindoveau::geotiff {

// Decoded samples of one image or chunk, samples of a pixel interleaved.
using Samples = std::variant<std::vector<std::uint8_t>, std::vector<std::int8_t>,
                             std::vector<std::uint16_t>, std::vector<std::int16_t>,
                             std::vector<std::uint32_t>, std::vector<std::int32_t>,
                             std::vector<std::uint64_t>, std::vector<std::int64_t>,
                             std::vector<float>, std::vector<double>>;

// Largest decoded image, chunk or window accepted, in bytes (1 GiB).
inline constexpr std::uint64_t max_decoded_bytes = std::uint64_t{1} << 30;

// A readable and seekable byte source. `read` fills up to the span's size
// and returns the count (0 at the end); `seek` sets the next read position.
struct ByteSource {
  std::function<Result<std::size_t>(char* out, std::size_t n)> read;
  std::function<void(std::uint64_t position)> seek;
};

struct ChunkSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DecoderState;  // libtiff handle and its I/O context

struct TiffDecoder {
  std::unique_ptr<DecoderState, void (*)(DecoderState*)> state{nullptr, nullptr};
};

// Opens the first image. The error's message is the decoder's own text.
Result<TiffDecoder> open_memory(std::string_view bytes);
Result<TiffDecoder> open_source(ByteSource source);

std::uint32_t image_width(const TiffDecoder& decoder);
std::uint32_t image_height(const TiffDecoder& decoder);
std::uint16_t samples_per_pixel(const TiffDecoder& decoder);

// A tag's value by number; none when it is missing or of another kind.
std::optional<std::vector<double>> tag_f64(const TiffDecoder& decoder, std::uint32_t tag);
std::optional<std::vector<std::uint16_t>> tag_u16(const TiffDecoder& decoder, std::uint32_t tag);
std::optional<std::string> tag_text(const TiffDecoder& decoder, std::uint32_t tag);

// The whole first image, samples of a pixel interleaved (width × height ×
// samples per pixel values).
Result<Samples> decode_image(const TiffDecoder& decoder);

// Tile size, or the image width and the strip height of a striped file.
ChunkSize chunk_size(const TiffDecoder& decoder);
// Chunks of the first band, row by row.
std::uint64_t chunk_count(const TiffDecoder& decoder);
// Samples per pixel inside a chunk: 1 when each band is stored apart.
std::uint32_t chunk_samples_per_pixel(const TiffDecoder& decoder);
// Size of the chunk's data, smaller at the right and bottom edges.
ChunkSize chunk_data_size(const TiffDecoder& decoder, std::uint64_t index);
// Decoded samples of a chunk as stored: a full tile (tile width × tile
// height pixels) or the strip's rows (image width × rows), samples of a
// pixel interleaved.
Result<Samples> decode_chunk(const TiffDecoder& decoder, std::uint64_t index);

}  // namespace lindoveau::geotiff
