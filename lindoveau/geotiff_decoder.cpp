/*
 * Turns a TIFF, held in memory or read through a ByteSource, into typed samples and tag values by
 * way of libtiff. Both open functions fill a DecoderState and pass it to finish_open, which
 * connects the I/O callbacks and copies the image layout into the state once; the decoding
 * functions work from those copied fields. Image and chunk decoding first settle the sample type,
 * then test sizes against the cap and the stored bytes, and only then allocate and call
 * read_chunk. Errors gather in the same state and are cleared before each chunk read.
 */
#include "lindoveau/geotiff_decoder.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "common/format.hpp"

namespace lindoveau::geotiff {

// libtiff keeps this object's raw address, both as I/O handle and as error-handler data, so it
// must not move while tif is open. It therefore lives on the heap, and moving a TiffDecoder moves
// only the pointer.
struct DecoderState {
  TIFF* tif = nullptr;
  // Memory source (borrowed) or byte source.
  const char* data = nullptr;
  std::uint64_t size = 0;
  bool memory = false;
  ByteSource source;
  // Offset of the next read. For a byte source it follows the source's own position, so that a
  // relative seek can be turned into an absolute one.
  std::uint64_t position = 0;
  // First decoder message since the last reset, and a failed read of the source.
  std::string message;
  std::optional<Error> io_error;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t spp = 1;
  std::uint16_t bits = 1;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  std::uint16_t compression = COMPRESSION_NONE;
  bool separate = false;
  bool tiled = false;
  // Tile size, or image width by rows per strip. finish_open refuses zero for either, which keeps
  // the divisions by them defined.
  std::uint32_t chunk_w = 0;
  std::uint32_t chunk_h = 0;
};

namespace {

// The TIFF handle closes before the state is deleted, because TIFFClose still calls back with the
// state as its handle. A null tif is normal here: it is what a failed open leaves.
void close_state(DecoderState* state) {
  if (state == nullptr) return;
  if (state->tif != nullptr) TIFFClose(state->tif);
  delete state;
}

// Keeps the first message until reset_messages, so a later, derived error does not replace the
// original one. Text beyond 511 characters is cut.
int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* state = static_cast<DecoderState*>(user);
  if (state != nullptr && state->message.empty()) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    state->message = (module != nullptr && *module != '\0') ? std::string(module) + ": " + buffer
                                                            : std::string(buffer);
  }
  return 1;  // handled: nothing reaches the process-wide handler
}

// Warnings are dropped without being stored, so a warning can't turn up later as the text of an
// error.
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Returns the bytes delivered, fewer than n only at the end of the data, or -1 when the source
// fails. In memory, with size 100 and position 90, a request for 20 copies 10.
tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t n) {
  auto* state = static_cast<DecoderState*>(handle);
  if (n <= 0) return 0;
  char* out = static_cast<char*>(buffer);
  if (state->memory) {
    // A seek may have gone past the end; this test also keeps the subtraction below from wrapping.
    if (state->position >= state->size) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), state->size - state->position);
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
    return static_cast<tmsize_t>(count);
  }
  // libtiff wants whole reads; the source may return fewer bytes per call.
  tmsize_t total = 0;
  while (total < n) {
    auto got = state->source.read(out + total, static_cast<std::size_t>(n - total));
    if (!got) {
      // The error is kept whole in the state because libtiff only learns of the -1; decoder_error
      // brings it back to the caller.
      if (!state->io_error) state->io_error = got.error();
      return -1;
    }
    // Zero bytes mark the end of the source. Without this exit a request reaching past the end
    // would loop forever.
    if (*got == 0) break;
    total += static_cast<tmsize_t>(*got);
    state->position += *got;
  }
  return total;
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

// A target past the end is accepted, and the next memory read then returns 0. For a byte source,
// the recorded position and the source itself must move together.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* state = static_cast<DecoderState*>(handle);
  std::uint64_t target = 0;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    // The offset is unsigned, so a step back arrives as a wrapped value and the addition wraps it
    // back: position 100 plus 2^64 - 10 gives 90.
    case SEEK_CUR: target = state->position + offset; break;
    case SEEK_END:
      if (!state->memory) return static_cast<toff_t>(-1);  // length unknown
      target = state->size + offset;
      break;
    default: return static_cast<toff_t>(-1);
  }
  state->position = target;
  if (!state->memory) state->source.seek(target);
  return target;
}

// Nothing to release: the memory buffer is borrowed, and the byte source is destroyed with the
// state in close_state.
int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) {
  auto* state = static_cast<DecoderState*>(handle);
  return state->memory ? state->size : 0;
}

// Lends the caller's buffer to libtiff without a copy, so the bytes given to open_memory must
// outlive the decoder. Returning 0 for a byte source leaves libtiff with read_proc.
int map_proc(thandle_t handle, void** base, toff_t* size) {
  auto* state = static_cast<DecoderState*>(handle);
  if (!state->memory) return 0;
  *base = const_cast<char*>(state->data);  // read only: libtiff never writes a read-mode map
  *size = state->size;
  return 1;
}

void unmap_proc(thandle_t, void*, toff_t) {}

// A failed source read wins over libtiff's message, which would only describe its consequence.
Error decoder_error(const DecoderState& state) {
  if (state.io_error) return Error(state.io_error->full_text());
  if (!state.message.empty()) return Error(state.message);
  return Error("erreur inconnue du décodeur TIFF");
}

// Both fields must be cleared together: a leftover io_error would hide the message of a later
// decoding failure.
void reset_messages(DecoderState& state) {
  state.message.clear();
  state.io_error.reset();
}

// Product of sizes, or none when it overflows 64 bits.
std::optional<std::uint64_t> checked_product(std::initializer_list<std::uint64_t> factors) {
  // The test divides before the multiplication, so the product itself never wraps. With 2^32 ×
  // 2^32, the second factor finds 2^32 above the limit of 2^32 - 1 and the result is none. A zero
  // factor skips the division and makes the product 0.
  std::uint64_t out = 1;
  for (std::uint64_t f : factors) {
    if (f != 0 && out > std::numeric_limits<std::uint64_t>::max() / f) return std::nullopt;
    out *= f;
  }
  return out;
}

// Owns the state from here on, so each early return below closes the TIFF handle and frees the
// state.
Result<TiffDecoder> finish_open(std::unique_ptr<DecoderState, void (*)(DecoderState*)> state,
                                const char* mode) {
  // The handlers go in before opening, since reading the header and the first directory can
  // already raise errors. The options are needed only for that call and are freed on success and
  // failure alike.
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, state.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, state.get());
  // No single allocation of libtiff may exceed the cap, whatever the file says.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_decoded_bytes));
  state->tif = TIFFClientOpenExt("geotiff", mode, state.get(), read_proc, write_proc, seek_proc,
                                 close_proc, size_proc, map_proc, unmap_proc, options);
  TIFFOpenOptionsFree(options);
  if (state->tif == nullptr) return std::unexpected(decoder_error(*state));

  TIFF* tif = state->tif;
  // Width and height have no default in TIFF: when a tag is missing the field stays 0 and the
  // empty-image test below refuses the file.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &state->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &state->height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &state->spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &state->bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &state->format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &state->compression);
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // With a single sample per pixel both planar layouts are identical, so such a file counts as
  // interleaved and its strips can decode in place.
  state->separate = planar == PLANARCONFIG_SEPARATE && state->spp > 1;
  state->tiled = TIFFIsTiled(tif) != 0;
  if (state->tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &state->chunk_w);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &state->chunk_h);
  } else {
    std::uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    state->chunk_w = state->width;
    // An absent RowsPerStrip defaults to 4294967295, meaning one strip for the whole image.
    // Limiting it to the height makes chunk_h 500 for an image of 500 rows.
    state->chunk_h = std::min(rows == 0 ? state->height : rows, state->height);
  }
  if (state->spp == 0) return fail("aucun échantillon par pixel");
  if (state->width == 0 || state->height == 0) {
    return fail(common::format("image TIFF vide ({}×{})", state->width, state->height));
  }
  // Chunk counts divide by these sizes, and decode_all subtracts 1 from a chunk's row count, so a
  // zero must not get past this point.
  if (state->chunk_w == 0 || state->chunk_h == 0) return fail("taille de bloc TIFF nulle");
  return TiffDecoder{std::move(state)};
}

// One value per alternative of Samples; with_kind maps each to its C++ type.
enum class Kind : std::uint8_t { U8, I8, U16, I16, U32, I32, U64, I64, F32, F64 };

// Accepts only widths of 8, 16, 32 or 64 bits, so bits / 8 is never 0 and equals the size of the
// type chosen by with_kind. An untyped (VOID) format is read as unsigned; bilevel images and
// 16-bit floats are refused.
Result<Kind> sample_kind(const DecoderState& s) {
  const bool is_float = s.format == SAMPLEFORMAT_IEEEFP;
  const bool is_int = s.format == SAMPLEFORMAT_INT;
  const bool is_uint = s.format == SAMPLEFORMAT_UINT || s.format == SAMPLEFORMAT_VOID;
  if (is_float && s.bits == 32) return Kind::F32;
  if (is_float && s.bits == 64) return Kind::F64;
  if (is_int || is_uint) {
    switch (s.bits) {
      case 8: return is_int ? Kind::I8 : Kind::U8;
      case 16: return is_int ? Kind::I16 : Kind::U16;
      case 32: return is_int ? Kind::I32 : Kind::U32;
      case 64: return is_int ? Kind::I64 : Kind::U64;
      default: break;
    }
  }
  return fail(common::format("format d'échantillon TIFF non géré ({} bits, format {})", s.bits, s.format));
}

// The sample kind of a file this libtiff can decode.
Result<Kind> decodable_kind(const DecoderState& s) {
  // libtiff can know a scheme and yet be built without its codec. Asking first gives an error that
  // names the scheme before any chunk is touched.
  if (TIFFIsCODECConfigured(s.compression) == 0) {
    return fail(common::format("compression TIFF {} non gérée", s.compression));
  }
  return sample_kind(s);
}

// Passes f a zero of the matching C++ type, and the caller uses only its decltype: Kind::U16 leads
// to decode_all<std::uint16_t>. F64 leaves the switch so that the function ends in a return on
// each path.
template <class F>
auto with_kind(Kind kind, F&& f) {
  switch (kind) {
    case Kind::U8: return f(std::uint8_t{});
    case Kind::I8: return f(std::int8_t{});
    case Kind::U16: return f(std::uint16_t{});
    case Kind::I16: return f(std::int16_t{});
    case Kind::U32: return f(std::uint32_t{});
    case Kind::I32: return f(std::int32_t{});
    case Kind::U64: return f(std::uint64_t{});
    case Kind::I64: return f(std::int64_t{});
    case Kind::F32: return f(float{});
    case Kind::F64: break;
  }
  return f(double{});
}

// Rounds up, in 64 bits so that the sum can't wrap: a width of 1000 with tiles of 256 gives 1255 /
// 256 = 4 chunks.
std::uint64_t chunks_across(const DecoderState& s) { return (std::uint64_t{s.width} + s.chunk_w - 1) / s.chunk_w; }
std::uint64_t chunks_down(const DecoderState& s) { return (std::uint64_t{s.height} + s.chunk_h - 1) / s.chunk_h; }
std::uint32_t chunk_spp(const DecoderState& s) { return s.separate ? 1 : s.spp; }

// Decodes chunk `index` (any plane) into `out`, which must hold the stored
// chunk size; returns the number of samples decoded.
Result<std::size_t> read_chunk(DecoderState& s, std::uint64_t index, void* out, std::uint64_t bytes) {
  reset_messages(s);
  const tmsize_t got = s.tiled
      ? TIFFReadEncodedTile(s.tif, static_cast<std::uint32_t>(index), out, static_cast<tmsize_t>(bytes))
      : TIFFReadEncodedStrip(s.tif, static_cast<std::uint32_t>(index), out, static_cast<tmsize_t>(bytes));
  if (got < 0) return std::unexpected(decoder_error(s));
  // libtiff returns bytes. 131072 bytes of 16-bit samples make 65536 samples; sample_kind must
  // have accepted the width first, or bits / 8 could be 0.
  return static_cast<std::size_t>(got) / (s.bits / 8);
}

// Samples stored for one chunk of rows `rows` (a tile is always whole).
std::uint64_t stored_samples(const DecoderState& s, std::uint32_t rows) {
  // An overflowing product becomes the largest 64-bit value, which check_size then refuses, so
  // callers must pass the result through it before allocating. A 256 × 256 tile with 3 interleaved
  // samples counts 196608.
  const auto n = checked_product({s.chunk_w, s.tiled ? s.chunk_h : rows, chunk_spp(s)});
  return n.value_or(std::numeric_limits<std::uint64_t>::max());
}

// The cap itself is accepted: 16384 × 16384 samples of 32 bits are exactly 1 GiB and pass, while
// 20000 × 20000 are 1.6 billion bytes and fail.
Result<void> check_size(std::uint64_t samples, std::uint16_t bits) {
  const auto bytes = checked_product({samples, std::uint64_t{bits} / 8});
  if (!bytes || *bytes > max_decoded_bytes) {
    return fail(common::format("image TIFF trop grande ({} échantillons)", samples));
  }
  return {};
}

// Most bytes one stored byte decodes to under the file's compression, for
// the schemes whose streams have such a bound (twice the format's own, so
// no real file comes near it); none for the others.
std::optional<std::uint64_t> expansion_bound(std::uint16_t compression) {
  switch (compression) {
    // No margin here: uncompressed data must be stored in full.
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 2 * 64;           // a 2-byte run gives 128 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 2 * 1032;           // a deflate stream's limit
    case COMPRESSION_LZW: return 2 * 4096;               // a code of 9 bits or more, a string of 4096 bytes at most
    case COMPRESSION_ZSTD: return 2 * 128 * 1024 / 4;    // a 128 KiB run in a 4-byte block
    // With no known bound check_stored lets the chunk through, and only the size cap limits the
    // allocation.
    default: return std::nullopt;
  }
}

// A chunk must decode to `bytes`; refused when its stored bytes cannot hold
// that many, so that a small file declaring a huge image allocates nothing.
Result<void> check_stored(const DecoderState& s, std::uint64_t index, std::uint64_t bytes) {
  const auto bound = expansion_bound(s.compression);
  if (!bound) return {};
  // The count is what the file declares, so in memory it is cut to the buffer's length. With
  // deflate, 100 stored bytes allow at most 100 × 2064 = 206400, too few for a 256 × 256 tile of
  // 32-bit samples, which needs 262144.
  std::uint64_t stored = TIFFGetStrileByteCount(s.tif, static_cast<std::uint32_t>(index));
  if (s.memory) stored = std::min(stored, s.size);
  const auto most = checked_product({stored, *bound});
  // A product that overflows is larger than any request could be, so it passes.
  if (most && *most < bytes) {
    return fail(common::format("bloc {} incohérent : {} octets stockés pour {} octets d'échantillons", index,
                               stored, bytes));
  }
  return {};
}

// Works in two passes over the same chunk order (plane, chunk row, chunk column): the first only
// checks, the second decodes. T must be the type with_kind picked for this file, since byte counts
// mix sizeof(T) and s.bits.
template <class T>
Result<Samples> decode_all(DecoderState& s) {
  const std::uint64_t w = s.width;
  const std::uint64_t h = s.height;
  const std::uint64_t spp = s.spp;
  const auto total = checked_product({w, h, spp});
  if (!total) return fail("image TIFF trop grande");
  if (auto ok = check_size(*total, s.bits); !ok) return std::unexpected(ok.error());
  // Strips of interleaved samples are rows of the image: they decode in
  // place. Tiles and bands stored apart go through one chunk's scratch,
  // which counts in the cap with the image.
  const bool in_place = !s.tiled && !s.separate;
  const std::uint64_t scratch_samples = in_place ? 0 : stored_samples(s, s.chunk_h);
  if (auto ok = check_size(scratch_samples, s.bits); !ok) return std::unexpected(ok.error());
  // Each term has already passed the cap on its own, so this sum can't wrap.
  if (auto ok = check_size(*total + scratch_samples, s.bits); !ok) return std::unexpected(ok.error());
  const std::uint64_t across = chunks_across(s);
  const std::uint64_t down = chunks_down(s);
  const std::uint64_t planes = s.separate ? spp : 1;
  const std::uint64_t cspp = chunk_spp(s);
  for (std::uint64_t p = 0; p < planes; ++p) {
    for (std::uint64_t cr = 0; cr < down; ++cr) {
      // The last chunk row may be shorter: with 1000 rows in strips of 256, the fourth has 232.
      // stored_samples ignores this number for tiles, which are stored whole.
      const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.chunk_h, h - cr * s.chunk_h));
      const std::uint64_t bytes = stored_samples(s, rows) * sizeof(T);
      for (std::uint64_t cc = 0; cc < across; ++cc) {
        // All chunks are checked before the image is allocated, so one inconsistent chunk refuses
        // the file at no memory cost.
        if (auto ok = check_stored(s, (p * down + cr) * across + cc, bytes); !ok) return std::unexpected(ok.error());
      }
    }
  }

  std::vector<T> out(*total);
  // Left unset: only what the decoder wrote is read, and pages it never
  // reaches (a forged tile larger than its data) take no memory.
  const auto scratch = std::make_unique_for_overwrite<T[]>(scratch_samples);
  for (std::uint64_t p = 0; p < planes; ++p) {
    for (std::uint64_t cr = 0; cr < down; ++cr) {
      const std::uint64_t row0 = cr * s.chunk_h;
      const std::uint64_t ch = std::min<std::uint64_t>(s.chunk_h, h - row0);
      for (std::uint64_t cc = 0; cc < across; ++cc) {
        const std::uint64_t col0 = cc * s.chunk_w;
        const std::uint64_t cw = std::min<std::uint64_t>(s.chunk_w, w - col0);
        // Planes follow one another in the chunk numbering. With 4 chunks across and 3 down, plane
        // 1, row 2, column 1 is (1 × 3 + 2) × 4 + 1 = 21.
        const std::uint64_t index = (p * down + cr) * across + cc;
        T* target = in_place ? out.data() + row0 * w * spp : scratch.get();
        // In place, the room is limited to this strip's own rows, so the last strip can't write
        // past the end of the image.
        const std::uint64_t room = in_place ? ch * w * spp : scratch_samples;
        auto got = read_chunk(s, index, target, room * sizeof(T));
        if (!got) return std::unexpected(got.error());
        // Counts up to the last useful pixel of the last useful row; padding after it may be
        // missing. An edge tile of 256 × 256 with 232 × 232 useful pixels and one sample needs 231
        // × 256 + 232 = 59368 samples, not 65536.
        const std::uint64_t needed = ((ch - 1) * s.chunk_w + cw) * cspp;
        if (*got < needed) {
          return fail(common::format("bloc {} incomplet ({} échantillons sur {})", index, *got, needed));
        }
        if (in_place) continue;
        for (std::uint64_t i = 0; i < ch; ++i) {
          // Source rows are a full chunk apart, destination rows a full image apart, so the copy
          // goes row by row and drops the padding.
          const T* src = scratch.get() + i * s.chunk_w * cspp;
          if (!s.separate) {
            std::copy_n(src, cw * spp, out.data() + ((row0 + i) * w + col0) * spp);
          } else {
            // Interleaves plane p: it starts at offset p in the pixel and steps by spp. With 3
            // bands, samples of band 1 land at 1, 4, 7 and so on.
            T* dst = out.data() + ((row0 + i) * w + col0) * spp + p;
            for (std::uint64_t j = 0; j < cw; ++j) dst[j * spp] = src[j];
          }
        }
      }
    }
  }
  return Samples{std::move(out)};
}

// Keeps the chunk in its stored layout, padding included; chunk_data_size tells which part is
// image. Both checks must come before the allocation.
template <class T>
Result<Samples> decode_one(DecoderState& s, std::uint64_t index, std::uint32_t rows) {
  const std::uint64_t n = stored_samples(s, rows);
  if (auto ok = check_size(n, s.bits); !ok) return std::unexpected(ok.error());
  if (auto ok = check_stored(s, index, n * sizeof(T)); !ok) return std::unexpected(ok.error());
  std::vector<T> values(n);
  auto got = read_chunk(s, index, values.data(), n * sizeof(T));
  if (!got) return std::unexpected(got.error());
  // Unlike decode_all, a short chunk is not an error here: the vector shrinks to what was decoded,
  // so callers must look at its size before indexing.
  values.resize(std::min<std::uint64_t>(*got, n));
  return Samples{std::move(values)};
}

// libtiff reads untyped tags into a count and an array; known ones may
// carry no count. Calls f(pointer, count, type) when the tag is set.
template <class F>
bool with_tag(const TiffDecoder& decoder, std::uint32_t tag, F&& f) {
  // The pointer given to f belongs to libtiff, so each callback copies the values out before
  // returning.
  TIFF* tif = decoder.state->tif;
  const TIFFField* field = TIFFFieldWithTag(tif, tag);
  if (field == nullptr) return false;
  const TIFFDataType type = TIFFFieldDataType(field);
  void* data = nullptr;
  if (TIFFFieldPassCount(field)) {
    // TIFFGetField is variadic and writes through the pointer it gets, so the count variable must
    // have the width the field uses: 32 bits for TIFF_VARIABLE2, 16 bits otherwise.
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
      std::uint32_t count = 0;
      if (TIFFGetField(tif, tag, &count, &data) != 1) return false;
      return f(data, std::uint64_t{count}, type);
    }
    std::uint16_t count = 0;
    if (TIFFGetField(tif, tag, &count, &data) != 1) return false;
    return f(data, std::uint64_t{count}, type);
  }
  if (type == TIFF_ASCII) {
    char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) != 1 || text == nullptr) return false;
    return f(static_cast<void*>(text), std::uint64_t{std::strlen(text)}, type);
  }
  return false;  // single fixed-size values are not needed here
}

// T must match the element type libtiff stores in memory. 64-bit integers beyond 2^53 may be
// rounded.
template <class T>
std::vector<double> as_doubles(const void* data, std::uint64_t count) {
  std::vector<double> out(count);
  const T* values = static_cast<const T*>(data);
  for (std::uint64_t i = 0; i < count; ++i) out[i] = static_cast<double>(values[i]);
  return out;
}

}  // namespace

// Only borrows the bytes: the caller must keep them alive and unchanged as long as the decoder
// exists.
Result<TiffDecoder> open_memory(std::string_view bytes) {
  std::unique_ptr<DecoderState, void (*)(DecoderState*)> state(new DecoderState, close_state);
  state->data = bytes.data();
  state->size = bytes.size();
  state->memory = true;
  return finish_open(std::move(state), "r");
}

Result<TiffDecoder> open_source(ByteSource source) {
  std::unique_ptr<DecoderState, void (*)(DecoderState*)> state(new DecoderState, close_state);
  state->source = std::move(source);
  // The m in the mode turns memory mapping off, since a byte source has no buffer to lend.
  return finish_open(std::move(state), "rm");
}

std::uint32_t image_width(const TiffDecoder& decoder) { return decoder.state->width; }
std::uint32_t image_height(const TiffDecoder& decoder) { return decoder.state->height; }
std::uint16_t samples_per_pixel(const TiffDecoder& decoder) { return decoder.state->spp; }

std::optional<std::vector<double>> tag_f64(const TiffDecoder& decoder, std::uint32_t tag) {
  std::optional<std::vector<double>> out;
  with_tag(decoder, tag, [&](const void* data, std::uint64_t count, TIFFDataType type) {
    // A tag with a count of 0 still counts as present and gives an empty vector, so callers must
    // test the size as well.
    if (data == nullptr && count > 0) return false;
    switch (type) {
      case TIFF_DOUBLE: out = as_doubles<double>(data, count); break;
      // Rationals are read as floats holding the quotient, not as pairs of integers.
      case TIFF_FLOAT:
      case TIFF_RATIONAL:
      case TIFF_SRATIONAL: out = as_doubles<float>(data, count); break;
      case TIFF_BYTE:
      case TIFF_UNDEFINED: out = as_doubles<std::uint8_t>(data, count); break;
      case TIFF_SBYTE: out = as_doubles<std::int8_t>(data, count); break;
      case TIFF_SHORT: out = as_doubles<std::uint16_t>(data, count); break;
      case TIFF_SSHORT: out = as_doubles<std::int16_t>(data, count); break;
      case TIFF_LONG: out = as_doubles<std::uint32_t>(data, count); break;
      case TIFF_SLONG: out = as_doubles<std::int32_t>(data, count); break;
      case TIFF_LONG8: out = as_doubles<std::uint64_t>(data, count); break;
      case TIFF_SLONG8: out = as_doubles<std::int64_t>(data, count); break;
      default: return false;
    }
    return true;
  });
  return out;
}

// Bytes are widened, but wider integer types give none rather than being narrowed.
std::optional<std::vector<std::uint16_t>> tag_u16(const TiffDecoder& decoder, std::uint32_t tag) {
  std::optional<std::vector<std::uint16_t>> out;
  with_tag(decoder, tag, [&](const void* data, std::uint64_t count, TIFFDataType type) {
    if (type == TIFF_SHORT) {
      const auto* values = static_cast<const std::uint16_t*>(data);
      out = std::vector<std::uint16_t>(values, values + count);
      return true;
    }
    if (type == TIFF_BYTE) {
      const auto* values = static_cast<const std::uint8_t*>(data);
      out = std::vector<std::uint16_t>(values, values + count);
      return true;
    }
    return false;
  });
  return out;
}

std::optional<std::string> tag_text(const TiffDecoder& decoder, std::uint32_t tag) {
  std::optional<std::string> out;
  with_tag(decoder, tag, [&](const void* data, std::uint64_t count, TIFFDataType type) {
    if (type != TIFF_ASCII || (data == nullptr && count > 0)) return false;
    // Copies by count, so NULs counted with the text stay in the string and the reader has to
    // strip them.
    out = std::string(static_cast<const char*>(data), count);
    return true;
  });
  return out;
}

// The decoder is const, yet decoding changes the state behind its pointer, so calls on one decoder
// must not run at the same time.
Result<Samples> decode_image(const TiffDecoder& decoder) {
  DecoderState& s = *decoder.state;
  auto kind = decodable_kind(s);
  if (!kind) return std::unexpected(kind.error());
  return with_kind(*kind, [&](auto zero) { return decode_all<decltype(zero)>(s); });
}

ChunkSize chunk_size(const TiffDecoder& decoder) {
  return {decoder.state->chunk_w, decoder.state->chunk_h};
}

std::uint64_t chunk_count(const TiffDecoder& decoder) {
  return chunks_across(*decoder.state) * chunks_down(*decoder.state);
}

std::uint32_t chunk_samples_per_pixel(const TiffDecoder& decoder) { return chunk_spp(*decoder.state); }

// Chunk 7 of a 1000 × 1000 image in 256 × 256 tiles is column 3, row 1, and holds 232 × 256
// pixels. An index past the last row gives height 0.
ChunkSize chunk_data_size(const TiffDecoder& decoder, std::uint64_t index) {
  const DecoderState& s = *decoder.state;
  const std::uint64_t across = chunks_across(s);
  const std::uint64_t col0 = (index % across) * s.chunk_w;
  const std::uint64_t row0 = (index / across) * s.chunk_h;
  ChunkSize out;
  if (col0 < s.width) out.width = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.chunk_w, s.width - col0));
  if (row0 < s.height) out.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.chunk_h, s.height - row0));
  return out;
}

Result<Samples> decode_chunk(const TiffDecoder& decoder, std::uint64_t index) {
  DecoderState& s = *decoder.state;
  // The limit covers one plane, so with bands stored apart only chunks of the first band can be
  // asked for.
  if (index >= chunk_count(decoder)) return fail(common::format("bloc {} inexistant", index));
  auto kind = decodable_kind(s);
  if (!kind) return std::unexpected(kind.error());
  // Matters for strips, where the last one is sized by its real rows; a tile keeps its full size.
  const std::uint32_t rows = chunk_data_size(decoder, index).height;
  return with_kind(*kind, [&](auto zero) { return decode_one<decltype(zero)>(s, index, rows); });
}

}  // namespace lindoveau::geotiff
