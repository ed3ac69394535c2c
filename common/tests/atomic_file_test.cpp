/*
 * Checks write_file_atomic on a real folder: what the target holds after a success, what survives
 * a failure, and that the temporary file beside it is gone afterwards. Each test gets its own
 * empty folder from the fixture, which removes it at the end. The failure cases also pin the
 * French error texts.
 */
#include "common/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel apart. A folder left by an
        // earlier run with the same id is removed first.
        dir_ = fs::temp_directory_path() /
               ("quorvane-common-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // A test may have taken away write permission, without which the folder's entries could
        // not be deleted.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Binary mode and a whole-buffer copy keep NUL bytes and line ends exactly as stored.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(AtomicFile, CreatesAndReplaces) {
    const fs::path target = dir_ / "config.json";
    EXPECT_EQ(common::temp_path_for(target), dir_ / "config.json.tmp");
    ASSERT_TRUE(common::write_file_atomic(target, "{\n  \"a\": 1\n}").has_value());
    EXPECT_EQ(read(target), "{\n  \"a\": 1\n}");
    // The explicit length matters: built from the literal alone, the string would stop at the NUL.
    ASSERT_TRUE(common::write_file_atomic(target, std::string("x\0y", 3)).has_value());
    EXPECT_EQ(read(target), std::string("x\0y", 3));
    ASSERT_TRUE(common::write_file_atomic(target, "").has_value());
    EXPECT_EQ(read(target), "");
    EXPECT_FALSE(fs::exists(dir_ / "config.json.tmp"));
}

TEST_F(AtomicFile, StaleTemporaryIsOverwritten) {
    const fs::path target = dir_ / "challenges.json";
    {
        // The unnamed stream closes at the end of this statement, so the leftover is on disk
        // before the save. It is longer than "[]", so a write that failed to truncate would leave
        // visible remains.
        std::ofstream(dir_ / "challenges.json.tmp") << "a much longer leftover from an interrupted save";
    }
    ASSERT_TRUE(common::write_file_atomic(target, "[]").has_value());
    EXPECT_EQ(read(target), "[]");
}

TEST_F(AtomicFile, FailuresLeaveTheTargetAndReportInFrench) {
    const fs::path missing = dir_ / "absent" / "config.json";
    auto r = common::write_file_atomic(missing, "x");
    ASSERT_FALSE(r.has_value());
    // The error names the temporary file, not the target, because that is the file that cannot be
    // created.
    EXPECT_EQ(r.error(), "écriture de " + (dir_ / "absent" / "config.json.tmp").string() +
                             " impossible : fichier ou dossier introuvable");

    // A folder in the target's place: the rename fails, the temporary goes away.
    const fs::path target = dir_ / "taken";
    fs::create_directories(target / "child");
    r = common::write_file_atomic(target, "x");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("remplacement de " + target.string() + " impossible : ")) << r.error();
    EXPECT_TRUE(fs::is_directory(target / "child"));
    EXPECT_FALSE(fs::exists(dir_ / "taken.tmp"));

    // A read-only folder (not meaningful when the tests run as root).
    if (::geteuid() != 0) {
        const fs::path keep = dir_ / "keep.json";
        ASSERT_TRUE(common::write_file_atomic(keep, "old").has_value());
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
        r = common::write_file_atomic(keep, "new");
        // Restored before the assertions, since a failing ASSERT leaves the test at once.
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().find("permission refusée"), std::string::npos) << r.error();
        EXPECT_EQ(read(keep), "old");
    }
}

}  // namespace
