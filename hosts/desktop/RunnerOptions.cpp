/*
 * Turns the command line into a RunnerOptions value, or into an error text and no value.
 * parseRunnerOptions walks the arguments from left to right, and a value option given twice keeps
 * the later value. The number helpers write their outputs only once the whole text has passed.
 * Paths are made absolute in one step after the loop, when the complete line has been accepted.
 */
#include "hosts/desktop/RunnerOptions.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kvdesk {

namespace {

// For "720x1280" the first number must stop exactly at the "x" and the second at the end of the
// text, so "720 x1280" and "720x1280px" are refused. A missing side, as in "720x", reads as 0 and
// fails the range test.
bool parseFrame(const std::string& v, int& w, int& h) {
  size_t x = v.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  long pw = strtol(v.c_str(), &end, 10);
  if (end != v.c_str() + x) return false;
  long ph = strtol(v.c_str() + x + 1, &end, 10);
  if (*end != '\0') return false;
  // A phone frame, not a poster: keep GL surfaces sane.
  if (pw < 64 || ph < 64 || pw > 4096 || ph > 4096) return false;
  // The range was tested on the long values, so these casts cannot cut anything off.
  w = static_cast<int>(pw);
  h = static_cast<int>(ph);
  return true;
}

bool parseZoom(const std::string& v, float& zoom) {
  char* end = nullptr;
  float z = strtof(v.c_str(), &end);
  // An empty text also ends at '\0', hence its own test. The range is written as a negated
  // condition so that "nan", which strtof accepts and which fails every comparison, is refused
  // too.
  if (v.empty() || *end != '\0' || !(z > 0.05f && z <= 8.0f)) return false;
  zoom = z;
  return true;
}

// The app changes its idea of the base folder (asset lookups resolve relative names against the
// asset folder), so a path given relative to where the runner was started is made absolute now.
void makeAbsolute(std::string& path) {
  // Empty means the option was not given, and later code tests for that, so it must stay empty.
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Works on the text alone, so the file need not exist yet: "/run/../out/a.png" becomes
  // "/out/a.png". If no absolute path can be formed, the path stays as given.
  if (!ec) path = absolute.lexically_normal().string();
}

}  // namespace

std::string runnerUsage() {
  return "usage: kelvoria [--headless] [--frame WxH] [--zoom F] [--assets DIR] [--data DIR]\n"
         "                [--script FILE] [--shot FILE] [--demo engine|widgets|canvas]\n"
         "                [--lang KO|EN|ZH|JA] [--account TEXT] [--server URL] [--market TEXT]\n"
         "                [--version TEXT] [--face PATH] [--photo PATH] [--host-log FILE]\n"
         "                [--obb DIR] [--frame-counts FILE] [--verbose] [--help]\n";
}

// `args` holds the options without the program name, which would be refused as an unknown option.
// `error` is written only when the result is empty.
std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& args,
                                                std::string& error) {
  RunnerOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that begins with a dash, and moves the loop's
    // own index onto it. For "--zoom 2" at index 0, `i` becomes 1 here and the loop goes on at 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Asking for the usage wins over whatever else the line holds.
      o.help = true;
      // Returns before the path step, so paths read earlier on the line stay as typed.
      return o;
    }
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--frame") {
      if (!value(v)) return std::nullopt;
      if (!parseFrame(v, o.frameWidth, o.frameHeight)) {
        error = "bad --frame value '" + v + "' (expected WxH, 64..4096 pixels each)";
        return std::nullopt;
      }
    } else if (a == "--zoom") {
      if (!value(v)) return std::nullopt;
      if (!parseZoom(v, o.zoom)) {
        error = "bad --zoom value '" + v + "' (expected a number above 0.05, at most 8)";
        return std::nullopt;
      }
    } else if (a == "--assets") {
      if (!value(o.assetDir)) return std::nullopt;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(o.scriptFile)) return std::nullopt;
    } else if (a == "--shot") {
      if (!value(o.shotFile)) return std::nullopt;
    } else if (a == "--demo") {
      if (!value(o.demo)) return std::nullopt;
      // The value is already stored in `o` at this point, but a refusal returns no options at all,
      // so it goes no further.
      if (o.demo != "engine" && o.demo != "widgets" && o.demo != "canvas") {
        error = "unknown --demo '" + o.demo + "' (engine, widgets or canvas)";
        return std::nullopt;
      }
    } else if (a == "--lang") {
      if (!value(o.lang)) return std::nullopt;
      // The match is exact: "en" is refused.
      if (o.lang != "KO" && o.lang != "EN" && o.lang != "ZH" && o.lang != "JA") {
        error = "bad --lang '" + o.lang + "' (KO, EN, ZH or JA)";
        return std::nullopt;
      }
    } else if (a == "--account") {
      if (!value(o.account)) return std::nullopt;
    } else if (a == "--server") {
      if (!value(o.server)) return std::nullopt;
    } else if (a == "--market") {
      if (!value(o.market)) return std::nullopt;
    } else if (a == "--version") {
      if (!value(o.version)) return std::nullopt;
    } else if (a == "--face") {
      if (!value(o.face)) return std::nullopt;
    } else if (a == "--photo") {
      if (!value(o.photo)) return std::nullopt;
    } else if (a == "--host-log") {
      if (!value(o.hostLog)) return std::nullopt;
    } else if (a == "--obb") {
      if (!value(o.obbDir)) return std::nullopt;
    } else if (a == "--frame-counts") {
      if (!value(o.frameCountsFile)) return std::nullopt;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // The pointers lead into `o`, so each path is changed in place. The other texts, such as the
  // account, server and market, are not paths and stay as typed.
  for (std::string* path : {&o.assetDir, &o.dataDir, &o.scriptFile, &o.shotFile, &o.photo,
                            &o.hostLog, &o.obbDir, &o.frameCountsFile})
    makeAbsolute(*path);
  // "no" is the host's own answer for no saved face, not a file name.
  if (o.face != "no") makeAbsolute(o.face);
  return o;
}

}  // namespace kvdesk
