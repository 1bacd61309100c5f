// temp_folder.h - a folder of a test's own, made with mkdtemp under $TMPDIR
// (or /tmp) and removed with everything in it when the test is done, passed
// or failed, so that runs at once, and runs by different users, never meet.
// A fixture holds one as a member (made before SetUp(), removed after
// TearDown()); a folder that cannot be made is an exception, which fails
// the test there.
#ifndef PCD8544_TEST_TEMP_FOLDER_H
#define PCD8544_TEST_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace pcd8544::test {

class TempFolder {
 public:
  TempFolder() {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pcd8544-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  // Moved, the folder goes with the new owner.
  TempFolder(TempFolder &&other) noexcept : path_(std::exchange(other.path_, {})) {}
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path &path() const { return path_; }
  std::string path(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace pcd8544::test

#endif  // PCD8544_TEST_TEMP_FOLDER_H
