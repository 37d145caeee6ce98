// The script commands of the simulated host, apart from the host itself so that programs using
// the host without a script do not need the script runner.
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/SimulatedHost.h"

namespace kvdesk {

void SimulatedHost::registerScriptCommands(ScriptRunner& runner) {
  runner.registerCommand("photo", [this](const std::vector<std::string>& args, std::string& e) {
    if (args.size() != 1) {
      e = "photo: expected one path";
      return false;
    }
    return answerPhoto(args[0], e);
  });
  runner.registerCommand("photo-cancel",
                         [this](const std::vector<std::string>& args, std::string& e) {
                           if (!args.empty()) {
                             e = "photo-cancel: takes no arguments";
                             return false;
                           }
                           cancelPhoto();
                           return true;
                         });
  runner.registerCommand("terms", [this](const std::vector<std::string>& args, std::string& e) {
    if (!args.empty()) {
      e = "terms: takes no arguments";
      return false;
    }
    return acceptTerms(e);
  });
  runner.addPendingCheck([this] { return hostJobsInProgress() > 0; });
}

}  // namespace kvdesk
