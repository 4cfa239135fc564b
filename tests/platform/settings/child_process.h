#pragma once
// Runs a piece of a test in a child process of its own, so a store that crashes or blocks fails
// that one case within a time limit instead of taking the whole test run with it, and so two
// stores can really run at once. The child reports back one JSON value through a pipe.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "platform/io/json_util.h"

namespace testsupport {

class ChildProcess {
 public:
  // Forks and runs `body` in the child; what it returns is sent to the parent.
  explicit ChildProcess(const std::function<platform::Json()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
      failure_ = "pipe failed";
      return;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      failure_ = "fork failed";
      return;
    }
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string bytes;
      try {
        bytes = body().dump(-1, ' ', false, platform::Json::error_handler_t::replace);
      } catch (const std::exception& e) {
        bytes = platform::Json{{"exception", e.what()}}.dump();
      }
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) ::_exit(2);
        done += static_cast<size_t>(n);
      }
      ::_exit(0);  // no atexit handlers, no second run of the parent's test teardown
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~ChildProcess() {
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child to end; false (and Failure() says why) when it crashed, or had not ended
  // after `limit` and was killed.
  bool Finish(std::chrono::milliseconds limit, platform::Json& report) {
    if (!failure_.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure_ = "it did not finish within " + std::to_string(limit.count()) + " ms";
        return false;
      }
      pollfd p{out_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    if (WIFSIGNALED(status)) {
      failure_ = "it was killed by signal " + std::to_string(WTERMSIG(status));
      return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failure_ = "it exited with status " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    std::string error;
    if (!platform::ParseJson(bytes, report, error)) {
      failure_ = "its report is not JSON: " + error;
      return false;
    }
    if (report.is_object() && report.contains("exception")) {
      failure_ = "it threw: " + report["exception"].dump();
      return false;
    }
    return true;
  }

  const std::string& Failure() const { return failure_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string failure_;
};

}  // namespace testsupport
