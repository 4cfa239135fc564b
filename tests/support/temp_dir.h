#pragma once
// A private folder for one test, removed afterwards. Named by process and a counter, so tests run
// in parallel processes never share one.
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <random>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

#ifdef __EMSCRIPTEN__
// Under node, this emscripten's filesystem reports a FIFO as a regular file and enforces no file
// size limit; a browser has neither, so the cases that need them run in the native build only.
inline constexpr bool kNativeFiles = false;
#else
inline constexpr bool kNativeFiles = true;
#endif

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}
inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    static std::atomic<int> next{0};
#ifdef __EMSCRIPTEN__
    // Every wasm process has the same pid (42), so a random number stands in for it.
    static const std::string process = std::to_string(std::random_device{}());
#else
    static const std::string process = std::to_string(::getpid());
#endif
    path_ = std::filesystem::temp_directory_path() /
            ("runner-" + tag + "-" + process + "-" + std::to_string(next++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

  // Writes a file below the folder, making its folders.
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, bytes);
  }
  std::string Read(const std::string& relative) const { return ReadFile(path_ / relative); }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
