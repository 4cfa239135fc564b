#include "platform/analytics/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io/json_util.h"
#include "platform/log/log.h"

namespace platform {

Analytics::~Analytics() {
  if (file_) std::fclose(file_);
}

bool Analytics::Open(const std::string& file) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fileName_ = file;
  failed_ = false;
  auto fail = [&](const std::string& why) {
    if (warn_) warn_("analytics log " + file + ": cannot be opened: " + why);
    failed_ = true;
    return false;
  };
  // Opened without blocking: a FIFO that nothing reads would otherwise hold the game at its
  // start. A device or a FIFO with a reader is a fine place for reports, so those stay allowed.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    return fail(error == ENXIO ? "it is a FIFO that nothing reads" : std::strerror(error));
  }
  // Reports are written whole, so from here on a slow reader is waited for.
  ::fcntl(fd, F_SETFL, O_APPEND);
  file_ = ::fdopen(fd, "ab");
  if (!file_) {
    const int error = errno;
    ::close(fd);
    return fail(std::strerror(error));
  }
  // Unbuffered, so a failed report leaves nothing behind to be flushed later.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

void Analytics::Write(const std::string& line) {
  if (!file_ || failed_) return;
  struct stat before {};
  const bool sized = ::fstat(::fileno(file_), &before) == 0;
  bool ok = std::fputs(line.c_str(), file_) >= 0 && std::fputc('\n', file_) != EOF &&
            std::fflush(file_) == 0;
  if (!ok) {
    // A full disk can take half a line; cut it off, or the next run's first report would be
    // appended to it and both lines lost.
    const int error = errno;
    if (sized) (void)::ftruncate(::fileno(file_), before.st_size);
    errno = error;
    failed_ = true;
    if (warn_)
      warn_("analytics log " + fileName_ + ": write failed (" + std::strerror(errno) +
            "); further reports are not written");
  }
}

void Analytics::LevelStarted(const std::string& level) {
  ++reports_;
  Json j{{"report", "level_started"}, {"level", level}};
  Write(j.dump());
  if (trace_ && trace_->Enabled()) {
    Json e{{"event", "analytics"}};
    e.update(j);
    trace_->Emit(e);
  }
}

void Analytics::LevelFinished(bool won, float score, const std::string& level,
                              const Properties& properties) {
  ++reports_;
  Json props = Json::object();
  for (const auto& [k, v] : properties)
    props[k] = v;
  Json j{{"report", "level_finished"},
         {"won", won},
         {"score", JsonFloat(score)},
         {"level", level},
         {"properties", props}};
  Write(j.dump());
  if (trace_ && trace_->Enabled()) {
    Json e{{"event", "analytics"}};
    e.update(j);
    trace_->Emit(e);
  }
}

}  // namespace platform
