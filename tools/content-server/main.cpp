// kelvoria-content-server: the local content server as a program.
//   kelvoria-content-server --root DIR [--port N] [--action PATH] [--log FILE]
//       [--delay PATTERN=MS] [--drop PATTERN] [--status PATTERN=CODE] [--chunked PATTERN]
//       [--cut PATTERN=BYTES] [--rate PATTERN=BYTES_PER_SECOND] ...
// The first line on stdout is "listening on 127.0.0.1:PORT". Ends on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/content-server/ContentServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
// Only sets a flag, because little else is allowed in a signal handler; the shutdown itself runs
// in main().
void onSignal(int) {
  g_stop = 1;
}

const char* kUsage =
    "usage: kelvoria-content-server --root DIR [--port N] [--action PATH] [--log FILE]\n"
    "         [--delay PATTERN=MS] [--drop PATTERN] [--status PATTERN=CODE]\n"
    "         [--chunked PATTERN] [--cut PATTERN=BYTES] [--rate PATTERN=BYTES_PER_SECOND]\n"
    "         (fault options repeat)\n"
    "PATTERN is a shell glob matched against the request path and the command code.\n";

}  // namespace

// Exits with 2 for bad usage, 1 when the server cannot start and 0 after --help or a normal stop.
// Options are handled from left to right, so --help wins only over what follows it: a bad option
// before it has already ended the program.
int main(int argc, char** argv) {
  using kvserver::FaultRule;
  kvserver::ContentServer::Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one starting with "--", and moves `i` on so that
    // the loop does not read it as an option. `a` still refers to the option, which is what the
    // error message names.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--root") {
      ok = value(options.root);
    } else if (a == "--port") {
      ok = value(v);
      if (ok) {
        // std::stoi throws both on text without a number and on a number too big for int; either
        // becomes a bad option.
        try {
          options.port = std::stoi(v);
        } catch (...) {
          ok = false;
        }
        ok = ok && options.port >= 0 && options.port < 65536;
      }
    } else if (a == "--action") {
      ok = value(options.actionPath);
    } else if (a == "--log") {
      ok = value(options.logFile);
    } else if (a == "--delay" || a == "--drop" || a == "--status" || a == "--chunked" ||
               a == "--cut" || a == "--rate") {
      // Rate is what remains after the other five, so an option added to the condition above needs
      // its own case here or it becomes a rate rule.
      const FaultRule::Kind kind = a == "--delay"     ? FaultRule::Kind::Delay
                                   : a == "--drop"    ? FaultRule::Kind::Drop
                                   : a == "--status"  ? FaultRule::Kind::Status
                                   : a == "--chunked" ? FaultRule::Kind::Chunked
                                   : a == "--cut"     ? FaultRule::Kind::Cut
                                                      : FaultRule::Kind::Rate;
      // Short-circuit order matters: add() must not see `v` before value() has filled it.
      ok = value(v) && options.faults.add(kind, v);
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "kelvoria-content-server: bad option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (options.root.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  kvserver::ContentServer server(options);
  std::string error;
  if (!server.start(error)) {
    std::fprintf(stderr, "kelvoria-content-server: %s\n", error.c_str());
    return 1;
  }
  // Printed after start() has succeeded, with the port from the server and not from the options,
  // where 0 only asks for a free one. The flush is needed because stdout is usually buffered in
  // blocks when it is a pipe, and a waiting parent process would not see the line.
  std::printf("listening on 127.0.0.1:%d\n", server.port());
  std::fflush(stdout);

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  sigset_t none;
  sigemptyset(&none);
  while (!g_stop)
    sigsuspend(&none);
  // Reached once a handler has set the flag.
  server.stop();
  return 0;
}
