// Screenshots of what the screen shows: draws the running scene into the view's frame and writes
// it as a PNG (no alpha), at frame size.
#pragma once

#include <string>

namespace kvdesk {

bool takeScreenshot(const std::string& path, std::string& error);

}  // namespace kvdesk
