#include "common/image_decode.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

#include <turbojpeg.h>

#include "common/format.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// JPEG goes to libjpeg-turbo; the formats nobody sends us are not read at all.
#define STBI_NO_JPEG
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_MAX_DIMENSIONS 65536
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace common {

namespace {

// True unless the bytes are a JPEG with a Huffman table of more than 256
// codes. The stb_image of Debian 12 writes such a table past the end of its
// own (a crafted tile or photo overflows the heap); later versions refuse
// it, as this check does before the decoder sees the file. Segments are
// walked as the decoder walks them, scans of progressive files included.
bool jpeg_huffman_tables_fit(std::span<const std::uint8_t> b) {
    // The start marker may follow any number of fill bytes.
    std::size_t i = 0;
    while (i < b.size() && b[i] == 0xFF) ++i;
    if (i < 1 || i >= b.size() || b[i] != 0xD8) return true;
    ++i;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {  // entropy-coded data between markers
            ++i;
            continue;
        }
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || i + 2 > b.size()) return true;
        const std::size_t length = std::size_t{b[i]} << 8 | b[i + 1];
        if (length < 2) return true;  // the decoder refuses it
        if (marker == 0xC4) {
            // The decoder reads zeros past the end of a cut file.
            const auto byte_at = [&](std::size_t k) -> std::size_t { return k < b.size() ? b[k] : 0; };
            for (std::size_t t = i + 2; t < i + length;) {
                std::size_t codes = 0;
                for (std::size_t k = 1; k <= 16; ++k) codes += byte_at(t + k);
                if (codes > 256) return false;
                t += 17 + codes;
            }
        }
        i += length;
    }
    return true;
}

// True unless the bytes are a PNG with a chunk longer than what is left of
// the file. The decoder of stb_image grows its buffer to the length a chunk
// claims before it reads it: a few hundred bytes could make it ask for
// gigabytes. A real file never lies so; a cut one fails anyway.
bool png_chunks_fit(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() < 8 || !std::equal(signature, signature + 8, b.begin())) return true;
    std::size_t pos = 8;
    while (b.size() - pos >= 12) {
        const std::uint64_t length = (std::uint64_t(b[pos]) << 24) | (std::uint64_t(b[pos + 1]) << 16) |
                                     (std::uint64_t(b[pos + 2]) << 8) | std::uint64_t(b[pos + 3]);
        if (length > b.size() - pos - 12) return false;
        const bool end = b[pos + 4] == 'I' && b[pos + 5] == 'E' && b[pos + 6] == 'N' && b[pos + 7] == 'D';
        pos += 12 + static_cast<std::size_t>(length);
        if (end) break;
    }
    return true;
}

// A start-of-image marker, after as many fill bytes as stb_image would skip:
// everything stb_image would read as JPEG goes to libjpeg-turbo instead.
bool is_jpeg(std::span<const std::uint8_t> b) {
    if (b.empty() || b[0] != 0xFF) return false;
    std::size_t i = 1;
    while (i < b.size() && b[i] == 0xFF) ++i;
    return i < b.size() && b[i] == 0xD8;
}

// JPEG goes through libjpeg-turbo: the decoder of stb_image in Debian 12
// reads freed memory on crafted files (its Huffman decoding trusts what a
// broken header left behind), and JPEG is what map servers send us.
std::expected<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes, int channels,
                                                     std::uint32_t max_side) {
    std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
    if (!tj) return std::unexpected("décodeur JPEG indisponible");
    const auto why = [&] { return common::format("format d'image non reconnu ou image corrompue ({})", tjGetErrorStr2(tj.get())); };
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsampling,
                            &colorspace) != 0)
        return std::unexpected(why());
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > max_side || static_cast<std::uint32_t>(h) > max_side)
        return std::unexpected(common::format("image trop grande ({}×{}, au plus {} pixels de côté)", w, h, max_side));
    const bool grey = colorspace == TJCS_GRAY;
    const int wanted = channels == 0 ? (grey ? 1 : 3) : channels;
    // Grey with alpha is decoded as grey and given an opaque alpha below.
    const int decoded = wanted == 2 ? 1 : wanted;
    const int format = decoded == 1 ? TJPF_GRAY : decoded == 3 ? TJPF_RGB : TJPF_RGBA;
    std::vector<std::uint8_t> samples(std::size_t(w) * std::size_t(h) * std::size_t(decoded));
    if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), samples.data(), w, 0, h, format,
                      0) != 0 &&
        tjGetErrorCode(tj.get()) == TJERR_FATAL)
        return std::unexpected(why());
    DecodedImage out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.channels = static_cast<std::uint32_t>(wanted);
    if (wanted == 2) {
        out.pixels.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            out.pixels[2 * i] = samples[i];
            out.pixels[2 * i + 1] = 255;
        }
    } else {
        out.pixels = std::move(samples);
    }
    return out;
}

}  // namespace

std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes, int channels,
                                                            std::uint32_t max_side) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("image vide ou trop grande");
    if (channels < 0 || channels > 4) return std::unexpected("nombre de canaux demandé invalide");
    if (!jpeg_huffman_tables_fit(bytes))
        return std::unexpected("format d'image non reconnu ou image corrompue (table de Huffman JPEG trop longue)");
    if (!png_chunks_fit(bytes))
        return std::unexpected("format d'image non reconnu ou image corrompue (bloc PNG plus long que le fichier)");
    if (is_jpeg(bytes)) return decode_jpeg(bytes, channels, max_side);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &n)) {
        const char* why = stbi_failure_reason();
        return std::unexpected(common::format("format d'image non reconnu ou image corrompue ({})", why ? why : "?"));
    }
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > max_side || static_cast<std::uint32_t>(h) > max_side)
        return std::unexpected(common::format("image trop grande ({}×{}, au plus {} pixels de côté)", w, h, max_side));
    // No format we read packs more than a few thousand pixels into one byte
    // of file; a header that claims far more (a 20-byte run-length TGA
    // announcing 10752×11456 pixels) would have the decoder fill hundreds of
    // megabytes from nothing.
    // PNG and GIF compress well; BMP and TGA hold at best 128 pixels a byte.
    const auto starts = [&](std::string_view magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                         [](char m, std::uint8_t b) { return std::uint8_t(m) == b; });
    };
    const std::uint64_t most_pixels_per_byte = starts("\x89PNG") || starts("GIF8") ? 16384 : 128;
    if (std::uint64_t(w) * std::uint64_t(h) > std::uint64_t(bytes.size()) * most_pixels_per_byte)
        return std::unexpected(common::format("image corrompue ({}×{} pixels annoncés pour {} octets)", w, h, bytes.size()));
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, size, &w, &h, &n, channels),
                                                     stbi_image_free);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return std::unexpected(common::format("format d'image non reconnu ou image corrompue ({})", why ? why : "?"));
    }
    DecodedImage out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.channels = static_cast<std::uint32_t>(channels == 0 ? n : channels);
    out.pixels.assign(pixels.get(), pixels.get() + std::size_t(out.width) * out.height * out.channels);
    return out;
}

}  // namespace common
