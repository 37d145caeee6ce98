// Shared fixture of the engine tests: a fresh director with a virtual clock and no GL view, and a
// running scene to hang nodes on.
#pragma once

#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace kvtest {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Director::destroyInstance();
    director = kv::Director::getInstance();
    director->setFrameSize({640, 1136});
    scene = kv::Scene::create();
    director->runWithScene(scene);
  }
  void TearDown() override {
    scene.reset();
    kv::Director::destroyInstance();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      director->mainLoop();
  }

  kv::Director* director = nullptr;
  kv::RefPtr<kv::Scene> scene;
};

}  // namespace kvtest
