#include "common/path_guard.hpp"

#include <system_error>

#include "common/format.hpp"

namespace common {
namespace fs = std::filesystem;

namespace {

// True when `inner` equals `outer` or lies below it (both absolute, normal).
bool is_within(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the empty element after a trailing separator
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

}  // namespace

std::expected<fs::path, std::string> join_inside(const fs::path& folder, std::string_view relative) {
    if (relative.empty()) return std::unexpected(std::string("chemin vide"));
    if (relative.find('\0') != std::string_view::npos) {
        return std::unexpected(common::format("chemin invalide : {}", std::string_view(relative.data(), relative.find('\0'))));
    }
    const fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_path()) {
        return std::unexpected(common::format("chemin absolu refusé : {}", relative));
    }
    for (const fs::path& part : rel) {
        if (part == "..") return std::unexpected(common::format("chemin hors du dossier : {}", relative));
    }
    const fs::path joined = folder / rel;
    // Symbolic links already on disk may still lead elsewhere.
    std::error_code ec;
    const fs::path real_folder = fs::weakly_canonical(folder, ec);
    if (ec) return joined;  // nothing on disk to follow
    const fs::path real_joined = fs::weakly_canonical(joined, ec);
    if (ec || !is_within(real_folder, real_joined)) {
        return std::unexpected(common::format("chemin hors du dossier : {}", relative));
    }
    return joined;
}

}  // namespace common
