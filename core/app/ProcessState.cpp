#include "core/app/ProcessState.h"

#include "core/app/introScene.h"
#include "core/canvas/ZuImageButton.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "core/screens/options/LanguageScene.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "core/screens/popups/AdPopUp.h"
#include "core/screens/popups/InstallPopUp.h"
#include "core/screens/popups/KakaoPopUp.h"
#include "core/screens/shop/ShopDetailScene.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"

void ProcessState::reset() {
  ZuGlobalVal::resetToLoadTimeValues();

  // No screen exists now: the instance pointers must not name one that is gone.
  introScene::mImp = nullptr;
  EditScene::mImp = nullptr;
  LanguageScene::mImp = nullptr;
  OptionPopUpScene::mImp = nullptr;
  AdPopUp::mImp = nullptr;
  InstallPopUp::mImp = nullptr;
  KakaoPopUp::mImp = nullptr;
  ShopDetailScene::mImp = nullptr;
  ShopListScene::mImp = nullptr;

  // What the screens hand each other.
  EditScene::m_face_path.clear();
  OptionPopUpScene::m_is_no_floating = false;
  InstallPopUp::event_str.clear();
  ShopDetailScene::m_item = nullptr;
  ShopListScene::m_ad_type = ShopListScene::kNoPackage;

  // No screen listens to a package download any more.
  ZuHttp::getInstance()->setDownloadHandlers(nullptr, nullptr);

  // No button is left to take a picture.
  ZuImageButton::hs_http_png.clear();

  // The canvas selection.
  ZuRenderManager::SEL_ITEM = -1;
  ZuRenderManager::SEL_ITEM_ZODER = -1;
  ZuRenderManager::PRE_TOUCH_ID = -1;
}
