#include "core/app/AppDelegate.h"

#include "core/app/introScene.h"
#include "core/canvas/ZuImageButton.h"
#include "core/screens/editor/EditScene.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuStorage.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

void AppDelegate::connectParts() {
  // Pictures (local, cached or finished downloads) go to whichever button is registered under
  // their id by the time they arrive.
  ZuStorage::getInstance()->setImageDelivery(&ZuImageButton::deliverImage);
}

void AppDelegate::applyEngineSettings() {
  kv::Director* director = kv::Director::getInstance();
  director->setDisplayStats(false);
  director->setAnimationInterval(kFrameInterval);
  director->setDesignResolutionSize(kDesignWidth, kDesignHeight);
}

bool AppDelegate::applicationDidFinishLaunching() {
  connectParts();
  applyEngineSettings();
  kv::Director::getInstance()->runWithScene(introScene::scene());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  kv::Director::getInstance()->pause();
  // A phone may end a process in the background without a word: the picture goes to the disk
  // before the host's pause returns (the frame loop stands still meanwhile).
  if (EditScene::mImp) EditScene::mImp->keepCanvasDraft();
}

void AppDelegate::applicationWillEnterForeground() {
  kv::Director::getInstance()->resume();
}

void AppDelegate::applicationWillTerminate() {
  if (EditScene::mImp) EditScene::mImp->keepCanvasDraft();
  ZuHttp::getInstance()->stopDownload();
  kv::HttpClient::destroyInstance();
  kv::Director::destroyInstance();
}
