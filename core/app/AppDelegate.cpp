/*
 * Forwards the host's life-cycle calls to engine singletons looked up on each call, keeping no
 * state of its own.
 */
#include "core/app/AppDelegate.h"

#include "core/app/introScene.h"
#include "core/store/ZuHttp.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

bool AppDelegate::applicationDidFinishLaunching() {
  kv::Director* director = kv::Director::getInstance();
  director->setDisplayStats(false);
  director->setAnimationInterval(kFrameInterval);
  director->setDesignResolutionSize(kDesignWidth, kDesignHeight);
  // Building the intro scene reads the director's visible size to place its animation, so the
  // design resolution must already be set.
  director->runWithScene(introScene::scene());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  kv::Director::getInstance()->pause();
}

void AppDelegate::applicationWillEnterForeground() {
  kv::Director::getInstance()->resume();
}

void AppDelegate::applicationWillTerminate() {
  ZuHttp::getInstance()->stopDownload();
  kv::HttpClient::destroyInstance();
  kv::Director::destroyInstance();
}
