// TouchOwner: what a touch registration belongs to. Its receivers act only while the owner takes
// touches, and the dispatcher holds a reference to it while one of its handlers runs, so a
// handler may remove its own owner. Scene nodes are the owners (a node takes touches while it
// runs); the dispatcher knows nothing more of them.
#pragma once

#include "engine/base/Ref.h"

namespace kv {

class TouchOwner : public Ref {
 public:
  virtual bool acceptsTouches() const = 0;

 protected:
  TouchOwner() = default;
};

}  // namespace kv
