// A cross build's test programs run under an emulator (qemu-user), many times slower than on
// the machine's own CPU. Two things follow, both kept here: the programs a test starts (the
// runner, the content server) go through the same emulator, and limits that wait on real time
// (hang guards, timeouts of a local server's answers) stretch by one factor. Frame counts and
// virtual time are not touched: they do not depend on speed.
#pragma once

#include <unistd.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef KELVORIA_EMULATOR
#define KELVORIA_EMULATOR ""
#endif
#ifndef KELVORIA_SLOWDOWN
#define KELVORIA_SLOWDOWN 1
#endif

namespace kvtest {

// The emulator with its options ("qemu-aarch64 -L /"), empty on a native build.
inline constexpr std::string_view kEmulator = KELVORIA_EMULATOR;

// How many times longer than natively a real-time limit may take: the build's measure of its
// emulator (cmake/toolchains), which the runner gets too (KELVORIA_REAL_TIME_SCALE).
inline constexpr int kSlowdown = KELVORIA_SLOWDOWN;

// `native`, a limit measured on the machine's own CPU, for this build.
template <class Duration>
constexpr Duration realTimeLimit(Duration native) {
  return native * kSlowdown;
}

// The words that start program `path` of this build: the emulator's, then the path.
inline std::vector<std::string> programArgv(const std::string& path) {
  std::vector<std::string> words;
  std::istringstream in{std::string(kEmulator)};
  for (std::string word; in >> word;)
    words.push_back(word);
  words.push_back(path);
  return words;
}

// The command line of program `path` with `args`, made before a fork. A child of a process
// with threads must not allocate: another thread may have held the allocator's lock at the fork,
// and the child would wait for it forever. So the child only calls exec().
class ProgramLine {
 public:
  ProgramLine(const std::string& path, const std::vector<std::string>& args)
      : m_words(programArgv(path)) {
    m_words.insert(m_words.end(), args.begin(), args.end());
    for (std::string& word : m_words)
      m_argv.push_back(word.data());
    m_argv.push_back(nullptr);
  }
  // In the child: becomes the program; returns only when that failed.
  void exec() const { execvp(m_argv[0], m_argv.data()); }

 private:
  std::vector<std::string> m_words;
  std::vector<char*> m_argv;
};

// The same as a shell command line (for popen and system).
inline std::string programCommand(const std::string& path) {
  return kEmulator.empty() ? path : std::string(kEmulator) + " " + path;
}

}  // namespace kvtest
