// The face picture the simulated host hands back for a photo request: the centre square of a
// photo, scaled to kFaceSide pixels, with a soft round mask (transparent outside the circle).
#pragma once

#include <string>

namespace kvdesk {

constexpr int kFaceSide = 300;

// Reads `photo` (PNG or JPEG; a path or an asset name), writes the face PNG to `facePath`.
// False with `error` set when the photo cannot be read or the file cannot be written.
bool makeFacePicture(const std::string& photo, const std::string& facePath, std::string& error);

}  // namespace kvdesk
