// WAV and Ogg Vorbis decoding into f32 buffers.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/gfx/audio.hpp"

#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>

namespace engine {

namespace {

// Building the value from single bytes gives the same result on any host byte order and needs no
// alignment of p.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool has_tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  // The size test comes first, so the comparison does not read past the end of a short input.
  return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// Reads one sample at p, which must have bits / 8 readable bytes. Integers are scaled by half
// their range, so the lowest value gives exactly -1 and the highest stays just below 1. Float
// samples pass through unscaled.
float read_sample(const std::uint8_t* p, int bits, bool is_float) {
  if (is_float) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives about
    // 0.992.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back down extends the sign:
      // FF FF FF becomes FFFFFF00 and then -1.
      std::int32_t v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                 std::uint32_t(p[2]) << 24) >> 8;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<std::int32_t>(le32(p))) / 2147483648.0f;
  }
}

}  // namespace

std::expected<AudioBuffer, std::string> decode_wav(std::span<const std::uint8_t> b) {
  if (!has_tag(b, 0, "RIFF") || !has_tag(b, 8, "WAVE")) return std::unexpected("fichier WAV invalide : en-tête RIFF/WAVE absent");
  std::size_t at = 12;
  bool have_fmt = false;
  int format = 0, channels = 0, rate = 0, bits = 0;
  // Walks the chunks, each an 8-byte header (tag, then body size) followed by its body. Unknown
  // chunks are skipped, and the first data chunk ends the walk. The condition also keeps the
  // subtraction for avail from wrapping below zero.
  while (at + 8 <= b.size()) {
    std::uint32_t size = le32(b.data() + at + 4);
    std::size_t body = at + 8;
    std::size_t avail = b.size() - body;
    if (has_tag(b, at, "fmt ")) {
      if (size < 16 || size > avail) return std::unexpected("fichier WAV invalide : bloc fmt tronqué");
      const std::uint8_t* f = b.data() + body;
      format = le16(f);
      channels = le16(f + 2);
      rate = static_cast<int>(le32(f + 4));
      bits = le16(f + 14);
      // The sub-format starts at byte 24 of the body and its first two bytes hold the actual
      // format code, hence the minimum size of 26.
      if (format == 0xFFFE && size >= 26) format = le16(f + 24);  // extensible: sub-format GUID
      have_fmt = true;
    } else if (has_tag(b, at, "data")) {
      if (!have_fmt) return std::unexpected("fichier WAV invalide : bloc data avant le bloc fmt");
      bool is_float = format == 3;
      if (format != 1 && format != 3) return std::unexpected("fichier WAV non pris en charge : format " + std::to_string(format));
      if (is_float ? (bits != 32 && bits != 64) : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return std::unexpected("fichier WAV non pris en charge : " + std::to_string(bits) + " bits");
      // A rate too large for int turned negative in the cast above and is refused here too. Past
      // this point the frame size below cannot be zero.
      if (channels <= 0 || rate <= 0 || rate > 1'000'000) return std::unexpected("fichier WAV invalide : canaux ou fréquence");
      // A data size beyond the file (streams written before their length was
      // known) reads what is there.
      std::size_t len = std::min<std::size_t>(size, avail);
      std::size_t width = static_cast<std::size_t>(bits / 8);
      std::size_t frame = width * static_cast<std::size_t>(channels);
      // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
      // frame, give 2 frames and 4 samples.
      std::size_t frames = len / frame;
      AudioBuffer out;
      out.channels = channels;
      out.sample_rate = rate;
      out.samples.resize(frames * static_cast<std::size_t>(channels));
      const std::uint8_t* p = b.data() + body;
      for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = read_sample(p + i * width, bits, is_float);
      return out;
    }
    if (size > avail) break;
    // A body at 20 with size 5 ends at 25, so the next header is read at 26. The result may lie
    // one past the end, which the loop condition handles.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return std::unexpected("fichier WAV invalide : bloc data absent");
}

std::expected<AudioBuffer, std::string> decode_ogg(std::span<const std::uint8_t> b) {
  // The decoder takes the length as an int, so a larger input must be refused before the cast.
  if (b.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected("fichier Ogg Vorbis trop grand");
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &error, nullptr);
  if (!v) return std::unexpected("fichier Ogg Vorbis invalide (code " + std::to_string(error) + ")");
  stb_vorbis_info info = stb_vorbis_get_info(v);
  AudioBuffer out;
  out.channels = info.channels;
  out.sample_rate = static_cast<int>(info.sample_rate);
  if (out.channels <= 0 || out.sample_rate <= 0) {
    stb_vorbis_close(v);
    return std::unexpected("fichier Ogg Vorbis invalide : canaux ou fréquence");
  }
  std::vector<float> chunk(4096 * static_cast<std::size_t>(out.channels));
  for (;;) {
    // The capacity is passed in floats, but the return value counts frames per channel. For
    // stereo, n = 1024 means 2048 floats to append. Zero marks the end of the stream.
    int n = stb_vorbis_get_samples_float_interleaved(v, out.channels, chunk.data(), static_cast<int>(chunk.size()));
    if (n <= 0) break;
    out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + n * out.channels);
  }
  stb_vorbis_close(v);
  return out;
}

std::expected<AudioBuffer, std::string> decode_audio(std::span<const std::uint8_t> b) {
  if (has_tag(b, 0, "OggS")) return decode_ogg(b);
  // Only the outer tag is tested here; decode_wav checks for WAVE itself and reports the error.
  if (has_tag(b, 0, "RIFF")) return decode_wav(b);
  return std::unexpected("format audio inconnu (ni WAV ni Ogg Vorbis)");
}

}  // namespace engine
