#include "platform/io/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace {

std::mutex faultMutex;
std::function<bool(std::string_view)> faultHook;

std::function<bool(std::string_view)> CurrentFaultHook() {
  std::lock_guard lock(faultMutex);
  return faultHook;
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// Unique within the process through the counter, and across processes through the pid, so two
// writers never share a temporary file.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return temp;
}

// A writer killed mid-write leaves its temporary behind; the next write of the same file removes
// those whose process is gone. A live writer's is kept: it is still in use.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  std::error_code ec;
  std::filesystem::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '-' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

class AtomicWrite {
 public:
  AtomicWrite(const std::filesystem::path& file, std::string_view bytes)
      : file_(file), bytes_(bytes), hook_(CurrentFaultHook()) {}

  ~AtomicWrite() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  WriteResult Run() {
    std::filesystem::path folder = file_.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(ec.value(), "creating folder " + folder.string());

    temp_ = TemporaryPathFor(file_);
    const std::string tempName = temp_.string();
    if (Injected("open")) {
      temp_.clear();
      return Fail(ENOSPC, "opening temporary file " + tempName);
    }
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      int error = errno;
      temp_.clear();  // nothing was created, nothing to remove
      return Fail(error, "opening temporary file " + tempName);
    }

    if (Injected("write")) return Fail(ENOSPC, "writing temporary file " + tempName);
    size_t done = 0;
    while (done < bytes_.size()) {
      ssize_t n = ::write(fd_, bytes_.data() + done, bytes_.size() - done);
      if (n < 0) {
        int error = errno;
        if (error == EINTR) continue;
        return Fail(error, "writing temporary file " + tempName);
      }
      // A regular file that accepts nothing would otherwise spin here forever.
      if (n == 0) return Fail(EIO, "writing temporary file " + tempName);
      done += static_cast<size_t>(n);
    }

    if (Injected("fsync")) return Fail(ENOSPC, "syncing temporary file " + tempName);
    if (::fsync(fd_) != 0) {
      int error = errno;
      return Fail(error, "syncing temporary file " + tempName);
    }
    // Close errors matter on network filesystems: they can be where a failed write shows up.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      int error = errno;
      return Fail(error, "closing temporary file " + tempName);
    }

    if (Injected("rename")) return Fail(ENOSPC, "renaming " + tempName + " over it");
    if (::rename(temp_.c_str(), file_.c_str()) != 0) {
      int error = errno;
      return Fail(error, "renaming " + tempName + " over it");
    }
    temp_.clear();
    RemoveStaleTemporaries(file_);

    // Without this the rename itself may not survive a power cut.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      int error = errno;
      return Fail(error, "replaced, but opening its folder to sync it");
    }
    int syncResult = ::fsync(dirFd);
    int syncError = errno;
    ::close(dirFd);
    // Some filesystems cannot sync a folder at all; that is not a failure of this write.
    if (syncResult != 0 && syncError != EINVAL) {
      return Fail(syncError, "replaced, but syncing its folder");
    }
    return {true, {}};
  }

 private:
  bool Injected(std::string_view step) const { return hook_ && hook_(step); }

  WriteResult Fail(int error, const std::string& step) const {
    return {false, "cannot write " + file_.string() + ": " + step + " failed: " + ErrnoText(error)};
  }

  const std::filesystem::path& file_;
  std::string_view bytes_;
  std::function<bool(std::string_view)> hook_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

}  // namespace

WriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  return AtomicWrite(file, bytes).Run();
}

std::string FileKindName(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a regular file";
  }
}

std::string RegularFileProblem(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    const int error = errno;
    return error == ENOENT ? "no such file" : ErrnoText(error);
  }
  if (S_ISREG(info.st_mode)) return {};
  return "it is " + FileKindName(info.st_mode) + ", not a regular file";
}

ReadResult ReadWholeFile(const std::filesystem::path& file, size_t maxBytes) {
  ReadResult result;
  auto fail = [&](const std::string& why) {
    result.bytes.clear();
    result.bytes.shrink_to_fit();
    result.reason = why;
    result.error = "cannot read " + file.string() + ": " + why;
    return result;
  };
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever. O_NOCTTY: a terminal
  // named by mistake must not become the game's controlling terminal.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int error = errno;
    result.missing = error == ENOENT;
    return fail("opening failed: " + ErrnoText(error));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return fail("reading its status failed: " + ErrnoText(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    result.notRegular = true;
    return fail("it is " + FileKindName(info.st_mode) + ", not a regular file");
  }
  auto tooLarge = [&](const std::string& size) {
    return "it is " + size + " bytes, over the limit of " + std::to_string(maxBytes) +
           " bytes for this kind of file";
  };
  if (info.st_size > 0 && static_cast<uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return fail(tooLarge(std::to_string(info.st_size)));
  }
  if (info.st_size > 0) result.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return fail("reading failed: " + ErrnoText(error));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (result.bytes.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return fail(tooLarge("more than " + std::to_string(maxBytes)));
    }
    result.bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  result.ok = true;
  return result;
}

void SetWriteFaultForTesting(std::function<bool(std::string_view step)> shouldFail) {
  std::lock_guard lock(faultMutex);
  faultHook = std::move(shouldFail);
}

}  // namespace platform
