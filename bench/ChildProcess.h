// Children of the benchmarks that run our own programs: the runner and the content server as
// processes of their own (fork + exec), the local content server on a free port, and a display
// for the window runner (the session's, else a private Xvfb).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kvbench {

inline const std::string kBuild = KELVORIA_BINARY_DIR;
inline const std::string kSource = KELVORIA_SOURCE_DIR;

// fork + exec with stdout to `out` (or /dev/null); returns the child's pid.
inline pid_t spawn(const std::vector<std::string>& args, int out = -1,
                   const std::vector<std::string>& env = {}) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int devnull = open("/dev/null", O_RDWR);
  dup2(out >= 0 ? out : devnull, 1);
  dup2(devnull, 2);
  for (const std::string& e : env)
    putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Reads one line from a child's pipe, bounded in real time.
inline std::string readLine(int fd, int seconds) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  fcntl(fd, F_SETFL, O_NONBLOCK);
  while (std::chrono::steady_clock::now() < until) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
    } else if (n == 0) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return line;
}

// Runs a child to its end; its exit status, or -1 when it did not exit normally.
inline int runAndWait(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct ContentServer : Child {
  std::string url;
  bool start(const std::filesystem::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = spawn({kBuild + "/kelvoria-content-server", "--root",
                 kSource + "/tools/content-server/sample", "--port", "0", "--log", log.string()},
                fds[1]);
    close(fds[1]);
    std::string line = readLine(fds[0], 10);  // "listening on 127.0.0.1:PORT"
    close(fds[0]);
    auto colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    url = "http://127.0.0.1:" + line.substr(colon + 1) + "/sticker309/action";
    return true;
  }
};

// The session's display, else a private Xvfb for as long as the run lasts.
struct Display : Child {
  std::string name;
  bool open() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      name = d;
      return true;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1400x24",
                 "-nolisten", "tcp"});
    close(fds[1]);
    std::string number = readLine(fds[0], 10);
    close(fds[0]);
    if (number.empty()) return false;
    name = ":" + number;
    return true;
  }
};

}  // namespace kvbench
