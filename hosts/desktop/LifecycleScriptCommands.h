// Script commands for what a phone does to a running app from outside:
//   background   the activity pauses (AppDelegate::applicationDidEnterBackground)
//   foreground   the activity resumes
//   kill         the system ends the process at once (SIGKILL): nothing of the app runs after it
// and the `idle` check that waits for the editor's canvas draft to reach the disk.
#pragma once

#include "hosts/desktop/ScriptRunner.h"

class AppDelegate;

namespace kvdesk {

void registerLifecycleCommands(ScriptRunner& runner, AppDelegate& app);

}  // namespace kvdesk
