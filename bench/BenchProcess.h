// Helpers of the benchmarks that hold us against command-line peers: a scratch folder (memory
// backed when the machine has one), peers started directly (posix_spawnp, no shell between), the
// CPU time a job costs, and rounds pinned to two cores as a phone has them.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchTable.h"

extern char** environ;

namespace kvbench {

// Memory-backed when the machine has it: disk write-back would otherwise decide the numbers.
// KELVORIA_BENCH_DIR picks another folder (for example one on the disk).
inline std::filesystem::path scratchRoot() {
  if (const char* dir = std::getenv("KELVORIA_BENCH_DIR")) return dir;
  if (std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Runs `argv` (looked up on PATH) with the output going nowhere; true when it exits with 0.
inline bool runProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// User and system time of this process (every thread) and of the children it waited for, in
// milliseconds: the difference over a job is its CPU time, the same sum for ours in-process and a
// spawned peer.
inline double cpuMillis() {
  auto ms = [](const rusage& r) {
    return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e3 +
           (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) / 1e3;
  };
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return ms(self) + ms(children);
}

// Wall and CPU time of one job, in milliseconds.
struct Cost {
  double wallMs = -1;  // -1: the job failed
  double cpuMs = 0;
};

template <typename Job>
Cost measure(Job&& job) {
  const double cpu = cpuMillis();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = job();
  Cost cost;
  cost.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.cpuMs = cpuMillis() - cpu;
  if (!ok) cost.wallMs = -1;
  return cost;
}

// The costs of one job over the rounds, and their medians.
struct CostRuns {
  std::vector<double> wall, cpu;
  void add(const Cost& c) {
    wall.push_back(c.wallMs);
    cpu.push_back(c.cpuMs);
  }
  Cost median() const { return {kvbench::median(wall), kvbench::median(cpu)}; }
  // The CPU time of the job with the least interference. What a busy or slowed core does to a job
  // only ever adds to its time, and a job that spreads over two cores meets that twice as often
  // as a one-thread peer: a median would count it against the two-thread job.
  double leastCpu() const { return cpu.empty() ? 0 : *std::min_element(cpu.begin(), cpu.end()); }
};

// "41.2 ms, 45.0 ms CPU": a job's wall time and CPU time side by side.
inline std::string costText(double wallMs, double cpuMs) {
  return format(wallMs, "ms") + ", " + format(cpuMs, "ms CPU");
}

// The rounds a benchmark runs its threaded jobs in: on every core this process may use, and
// pinned to two of them (a phone has two to eight slower ones).
struct Cores {
  const char* name;  // "" or ", two cores": appended to a row's name
  bool two = false;
};

inline std::vector<Cores> coreRounds() {
  return {{"", false}, {", two cores", true}};
}

// Microseconds a fixed piece of integer work takes on `cpu` at this moment; the calling thread
// is moved there for it (the caller puts its affinity back).
inline double probeMicros(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return 1e12;
  sched_yield();  // lets the move happen before the clock starts
  uint64_t x = 1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    asm volatile("" : "+r"(x));  // one multiply-add after the other, none folded away
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// The two cores a pinned job runs on: KELVORIA_BENCH_CPUS ("A,B"), else the two of this
// process's cores that do the probe's work fastest right now (median of three probes each). On
// a virtual machine a core's speed changes by a third and more over seconds with what the host
// runs beside it, and a core another program keeps busy is slow too: a job with two threads on
// such a pair pays for both cores, a one-thread peer only for the one it lands on. Each job picks
// its pair just before it starts, ours and the peers' alike.
inline std::vector<int> twoCores() {
  if (const char* list = std::getenv("KELVORIA_BENCH_CPUS")) {
    int a = -1, b = -1;
    if (std::sscanf(list, "%d,%d", &a, &b) == 2 && a >= 0 && b >= 0) return {a, b};
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
  std::vector<std::pair<double, int>> speed;  // probe microseconds, cpu
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    std::vector<double> probes = {probeMicros(cpu), probeMicros(cpu), probeMicros(cpu)};
    speed.emplace_back(median(probes), cpu);
  }
  sched_setaffinity(0, sizeof set, &set);
  std::sort(speed.begin(), speed.end());
  std::vector<int> cpus;
  for (size_t i = 0; i < speed.size() && i < 2; ++i)
    cpus.push_back(speed[i].second);
  return cpus;
}

// Pins the calling thread to `cpus` while it lives: every thread and child process it starts
// meanwhile inherits the pinning, ours and the peers' alike (threads started before stay free).
class Pinned {
 public:
  explicit Pinned(const Cores& cores) : Pinned(cores.two ? twoCores() : std::vector<int>()) {}
  explicit Pinned(const std::vector<int>& cpus) {
    if (cpus.empty() || sched_getaffinity(0, sizeof m_before, &m_before) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
      CPU_SET(cpu, &set);
    m_pinned = sched_setaffinity(0, sizeof set, &set) == 0;
    if (!m_pinned) std::fprintf(stderr, "cannot pin to the cores asked for\n");
  }
  ~Pinned() {
    if (m_pinned) sched_setaffinity(0, sizeof m_before, &m_before);
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;

 private:
  cpu_set_t m_before{};
  bool m_pinned = false;
};

// Runs `job` on the cores a round asks for, picked for this job alone.
template <typename Job>
auto onCores(const Cores& cores, Job&& job) {
  Pinned pinned(cores);
  return job();
}

}  // namespace kvbench
