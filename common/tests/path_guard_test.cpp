/*
 * Checks join_inside, which joins a relative path to a base folder or returns a French error when
 * the path could leave it. The first test judges the text of the path alone; the second builds
 * real folders and links under the temporary directory to check where they lead.
 */
#include "common/path_guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(JoinInside, LexicalRules) {
    const fs::path base = "/nonexistent-quorvane/course";
    struct Case {
        std::string rel;
        const char* error;  // nullptr when accepted
    };
    // A ".." part is refused even when the path would stay inside, as in "terrain/../height.png".
    // In the last case the explicit length 6 keeps the NUL byte in the string, and the error shows
    // only the part before it.
    const Case cases[] = {
        {"terrain/height.png", nullptr},
        {"vegetation.json", nullptr},
        {"./terrain//surface.png", nullptr},
        {"a..b/c", nullptr},  // dots inside a name are fine
        {"", "chemin vide"},
        {"/etc/passwd", "chemin absolu refusé : /etc/passwd"},
        {"../other/course.json", "chemin hors du dossier : ../other/course.json"},
        {"terrain/../../x", "chemin hors du dossier : terrain/../../x"},
        {"terrain/../height.png", "chemin hors du dossier : terrain/../height.png"},
        {"..", "chemin hors du dossier : .."},
        {std::string("a\0/etc", 6), "chemin invalide : a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto r = common::join_inside(base, c.rel);
        if (c.error == nullptr) {
            ASSERT_TRUE(r.has_value()) << r.error();
            EXPECT_EQ(*r, base / c.rel);
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

TEST(JoinInside, SymbolicLinksThatLeaveAreRefused) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("quorvane-guard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "course" / "terrain");
    fs::create_directories(dir / "outside");
    fs::create_symlink(dir / "outside", dir / "course" / "escape");
    // A relative target is resolved from the folder that holds the link, so alias leads to
    // course/terrain and stays inside.
    fs::create_directory_symlink("terrain", dir / "course" / "alias");

    EXPECT_TRUE(common::join_inside(dir / "course", "terrain/height.png").has_value());
    EXPECT_TRUE(common::join_inside(dir / "course", "alias/height.png").has_value());
    // The target need not exist yet, nor its parent folder.
    EXPECT_TRUE(common::join_inside(dir / "course", "new/file.json").has_value());
    const auto r = common::join_inside(dir / "course", "escape/secret.txt");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "chemin hors du dossier : escape/secret.txt");
    // The folder itself may be reached through a link.
    fs::create_directory_symlink(dir / "course", dir / "link-to-course");
    EXPECT_TRUE(common::join_inside(dir / "link-to-course", "terrain/height.png").has_value());
    fs::remove_all(dir);
}

}  // namespace
