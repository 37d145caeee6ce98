// Scene: the root of what the director shows. Its content size is the visible design size and
// it keeps its bottom-left at its position.
#pragma once

#include "engine/scene/Node.h"

namespace kv {

class Scene : public Node {
 public:
  static RefPtr<Scene> create();

 protected:
  Scene();
};

}  // namespace kv
