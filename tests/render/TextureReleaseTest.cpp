// Pictures given back: the texture cache drops what only it holds when a scene leaves, and keeps
// every texture a running or covered scene still shows.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::RefPtr;
using kv::Sprite;
using kv::TextureCache;

class TextureReleaseTest : public RenderTest {
 protected:
  std::string picture(const char* name, kv::Color4B colour) {
    const auto path = tempDir / name;
    writeSolidPng(path, 8, 8, colour);
    return path.string();
  }
};

TEST_F(TextureReleaseTest, AClosedScenesPicturesGoAndShownOnesStay) {
  const std::string underneath = picture("underneath.png", kRed);
  const std::string onTop = picture("on-top.png", kGreen);
  const std::string once = picture("once.png", kBlue);
  TextureCache* cache = TextureCache::getInstance();
  cache->removeUnusedTextures();
  const size_t before = cache->cachedCount();

  scene->addChild(Sprite::create(underneath).get());
  {
    RefPtr<Sprite> gone = Sprite::create(once);  // shown once, then let go
  }
  RefPtr<kv::Scene> shop = kv::Scene::create();
  shop->addChild(Sprite::create(onTop).get());
  director->pushScene(shop.get());
  shop.reset();
  frames(2);
  EXPECT_EQ(cache->cachedCount(), before + 2) << "the covered scene's picture and the top one's";

  director->popScene();
  frames(2);
  EXPECT_EQ(cache->cachedCount(), before + 1) << "only what the running scene shows";
  RefPtr<kv::Texture2D> kept = cache->addImage(underneath);
  EXPECT_GT(kept->referenceCount(), 2) << "the same texture the sprite draws";
  EXPECT_EQ(cache->removeUnusedTextures(), 0u);
}

}  // namespace
}  // namespace kvtest
