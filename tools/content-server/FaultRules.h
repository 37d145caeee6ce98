// Misbehaviour of the content server on request: per path or command pattern a delay, a dropped
// connection, an error status, a body without content length (chunked), a body cut short or a
// body sent slowly (a rate in bytes per second).
// Patterns are shell globs (fnmatch) matched against the request path and the command code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvserver {

struct FaultRule {
  enum class Kind { Delay, Drop, Status, Chunked, Cut, Rate };
  Kind kind;
  std::string pattern;
  long value = 0;  // delay in ms, status code, bytes kept, bytes per second
};

// What applies to one request: the matching rules folded together.
struct FaultPlan {
  long delayMs = 0;
  bool drop = false;
  int status = 0;  // 0: the normal answer
  bool chunked = false;
  std::optional<size_t> cutAfter;
  long bytesPerSecond = 0;  // 0: as fast as it goes
};

class FaultRules {
 public:
  // Parses the argument of one option: "PATTERN=N" for delay, status, cut and rate, "PATTERN" for
  // drop and chunked. Returns false on a malformed text.
  bool add(FaultRule::Kind kind, const std::string& argument);
  void add(FaultRule rule) { m_rules.push_back(std::move(rule)); }
  // `keys` are the request path and, for a command, its code. Later rules win on conflicts.
  FaultPlan planFor(const std::vector<std::string>& keys) const;
  bool empty() const { return m_rules.empty(); }

 private:
  std::vector<FaultRule> m_rules;
};

}  // namespace kvserver
