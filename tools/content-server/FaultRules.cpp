/*
 * Turns fault option texts into stored rules and folds the rules that match a request into one
 * plan. The text form of add() checks pattern and number before storing, while a ready FaultRule
 * given to the other overload skips those checks. planFor() walks the rules in the order they were
 * added and copies their values untested.
 */
#include "tools/content-server/FaultRules.h"

#include <fnmatch.h>

#include <charconv>

namespace kvserver {

namespace {

// The whole text must be a decimal number: "12x", "+12" and a value too big for long fail. `out`
// may be written even on false, as with "-5".
bool parseNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

bool FaultRules::add(FaultRule::Kind kind, const std::string& argument) {
  FaultRule rule{kind, argument, 0};
  const bool wantsValue = kind == FaultRule::Kind::Delay || kind == FaultRule::Kind::Status ||
                          kind == FaultRule::Kind::Cut || kind == FaultRule::Kind::Rate;
  if (wantsValue) {
    // Splitting at the last '=' lets a pattern contain one: "a=b=20" gives pattern "a=b" and value
    // 20.
    const size_t eq = argument.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    rule.pattern = argument.substr(0, eq);
    if (!parseNumber(argument.substr(eq + 1), rule.value)) return false;
    if (kind == FaultRule::Kind::Status && (rule.value < 100 || rule.value > 599)) return false;
    // A plan reads rate 0 as unlimited, so it cannot be asked for as a slow rate.
    if (kind == FaultRule::Kind::Rate && rule.value == 0) return false;
  } else if (argument.empty()) {
    return false;
  }
  m_rules.push_back(std::move(rule));
  return true;
}

FaultPlan FaultRules::planFor(const std::vector<std::string>& keys) const {
  FaultPlan plan;
  for (const auto& rule : m_rules) {
    bool matches = false;
    for (const auto& key : keys) {
      if (!key.empty() && fnmatch(rule.pattern.c_str(), key.c_str(), 0) == 0) matches = true;
    }
    if (!matches) continue;
    switch (rule.kind) {
      case FaultRule::Kind::Delay:
        plan.delayMs = rule.value;
        break;
      case FaultRule::Kind::Drop:
        plan.drop = true;
        break;
      case FaultRule::Kind::Status:
        plan.status = static_cast<int>(rule.value);
        break;
      case FaultRule::Kind::Chunked:
        plan.chunked = true;
        break;
      case FaultRule::Kind::Cut:
        plan.cutAfter = static_cast<size_t>(rule.value);
        break;
      case FaultRule::Kind::Rate:
        plan.bytesPerSecond = rule.value;
        break;
    }
  }
  return plan;
}

}  // namespace kvserver
