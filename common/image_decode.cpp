#include "common/image_decode.hpp"

#include <climits>
#include <memory>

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
#define STBI_MAX_DIMENSIONS 65536
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace common {

std::expected<DecodedImage, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes, int channels,
                                                            std::uint32_t max_side) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("image vide ou trop grande");
    if (channels < 0 || channels > 4) return std::unexpected("nombre de canaux demandé invalide");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &n)) {
        const char* why = stbi_failure_reason();
        return std::unexpected(common::format("format d'image non reconnu ou image corrompue ({})", why ? why : "?"));
    }
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > max_side || static_cast<std::uint32_t>(h) > max_side)
        return std::unexpected(common::format("image trop grande ({}×{}, au plus {} pixels de côté)", w, h, max_side));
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
