// A fresh folder under the system's temporary folder, removed with its content.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace lindoveau {

struct TempDir {
  std::filesystem::path root;
  TempDir() {
    std::random_device rd;
    root = std::filesystem::temp_directory_path() /
           ("lindoveau-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(root);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return root; }
};

}  // namespace lindoveau
