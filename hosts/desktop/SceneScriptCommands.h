// Script commands that work on the running scene's widgets:
//   tap NAME   finger 0 down and up (one frame between) at the centre of the visible widget
//              called NAME, in frame pixels
//   tree FILE  writes the running scene's node tree, one node a line: type, name, tag, world
//              position, size, visible and enabled ("-" for nodes that are not widgets)
//   frames FILE  appends the frame loop's counts: "steps N drawn M filled F" (loop steps, frames
//                drawn, pixels filled by the last frame drawn over the frame's pixel count)
//   memory FILE  appends the process's resident size now: "rss KIB"
#pragma once

#include <string>

#include "hosts/desktop/ScriptRunner.h"

namespace kv {
class Node;
class Widget;
}  // namespace kv

namespace kvdesk {

void registerSceneCommands(ScriptRunner& runner);

// The first visible widget called `name` below `root` (depth first); null when there is none.
kv::Widget* findVisibleWidget(kv::Node* root, const std::string& name);
// The text `tree` writes.
std::string describeTree(kv::Node* root);
// "steps N drawn M filled F": the director's loop steps, the frames of them it drew, and the
// pixels the last one filled over the frame's pixels (no "filled" without a renderer).
std::string frameCountsLine();

}  // namespace kvdesk
