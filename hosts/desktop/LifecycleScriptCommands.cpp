/*
 * Binds script words to the app's background and foreground handlers and to an abrupt end of the
 * process; the stored actions hold `app` by reference, so it must outlive the runner's use of
 * them.
 */
#include "hosts/desktop/LifecycleScriptCommands.h"

#include <csignal>
#include <cstdio>

#include "core/app/AppDelegate.h"
#include "core/screens/editor/EditScene.h"

namespace kvdesk {

namespace {

// A command without arguments.
void addPlain(ScriptRunner& runner, const std::string& name, std::function<void()> action) {
  runner.registerCommand(name, [name, action](const std::vector<std::string>& a, std::string& e) {
    if (!a.empty()) {
      e = name + ": takes no arguments";
      return false;
    }
    action();
    return true;
  });
}

}  // namespace

void registerLifecycleCommands(ScriptRunner& runner, AppDelegate& app) {
  addPlain(runner, "background", [&app] { app.applicationDidEnterBackground(); });
  addPlain(runner, "foreground", [&app] { app.applicationWillEnterForeground(); });
  addPlain(runner, "kill", [] {
    // SIGKILL runs no exit handlers, so stdio text still buffered would be lost.
    std::fflush(nullptr);  // the runner's own lines so far; the app gets no say
    std::raise(SIGKILL);
  });
  // Without an editor there is no draft to wait for.
  runner.addPendingCheck([] { return EditScene::mImp && EditScene::mImp->isWritingDraft(); });
}

}  // namespace kvdesk
