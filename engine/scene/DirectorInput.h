// DirectorInput: the input sink that hands a view's fingers and keys to a director's touch and
// key dispatch. The owner of the view and the director makes one and gives it to the view.
#pragma once

#include "engine/platform/GLView.h"

namespace kv {

class Director;

class DirectorInput : public InputSink {
 public:
  explicit DirectorInput(Director& director) : m_director(director) {}

  void touchDown(int id, Vec2 framePixels) override;
  void touchesMove(const std::vector<int>& ids, const std::vector<Vec2>& framePixels) override;
  void touchUp(int id, Vec2 framePixels) override;
  void touchCancel(int id, Vec2 framePixels) override;
  void backKey() override;
  void letterKey(char letter, bool ctrl, bool shift) override;

 private:
  Director& m_director;
};

}  // namespace kv
