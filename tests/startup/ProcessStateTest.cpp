// One call puts the app's process-wide state back to what a new process has: the global
// values, the screens' instance pointers, what the screens hand each other and the canvas
// selection.
#include <gtest/gtest.h>

#include "core/app/ProcessState.h"
#include "core/app/introScene.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "core/screens/popups/InstallPopUp.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/ZuGlobalVal.h"

namespace {

TEST(ProcessStateTest, ResetGivesTheLoadTimeValuesBack) {
  // Other tests in the same process may have changed these values, so the first reset provides a
  // known starting point to compare with.
  ProcessState::reset();
  const std::string language = ZuGlobalVal::LANGUAGE;
  const std::string url = ZuGlobalVal::HTTP_URL;
  const int32_t counter = ZuGlobalVal::http_count;

  ZuGlobalVal::LANGUAGE = "JA";
  ZuGlobalVal::HTTP_URL = "http://127.0.0.1:9/";
  ZuGlobalVal::USER_CODE = "U1";
  ZuGlobalVal::NOTICE_NO = 7;
  ZuGlobalVal::PANEL_Y = 230;
  // Added rather than assigned, so the value differs from the saved counter whatever that was.
  ZuGlobalVal::http_count += 40;
  ZuGlobalVal::m_vt_ad.push_back(AD_ITEM{"ad1", "", "1", "", "pk.zip", "a.png"});
  // Only the address is used, to make the two instance pointers non-null. No screen lives there,
  // so reset() may clear the pointers but must not call or delete through them.
  int somewhere = 0;
  introScene::mImp = reinterpret_cast<introScene*>(&somewhere);
  EditScene::mImp = reinterpret_cast<EditScene*>(&somewhere);
  EditScene::m_face_path = "/tmp/face.png";
  OptionPopUpScene::m_is_no_floating = true;
  InstallPopUp::event_str = "ostle";
  ShopListScene::m_ad_type = "pk.zip";
  ZuRenderManager::SEL_ITEM = 3;
  ZuRenderManager::PRE_TOUCH_ID = 1;

  ProcessState::reset();
  EXPECT_EQ(ZuGlobalVal::LANGUAGE, language);
  EXPECT_EQ(ZuGlobalVal::HTTP_URL, url);
  // The user code goes back to the text "0", not to an empty string.
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "0");
  EXPECT_EQ(ZuGlobalVal::NOTICE_NO, 0);
  EXPECT_EQ(ZuGlobalVal::PANEL_Y, 0.0f);
  EXPECT_EQ(ZuGlobalVal::http_count, counter);
  EXPECT_TRUE(ZuGlobalVal::m_vt_ad.empty());
  EXPECT_EQ(introScene::mImp, nullptr);
  EXPECT_EQ(EditScene::mImp, nullptr);
  EXPECT_EQ(EditScene::m_face_path, "");
  EXPECT_FALSE(OptionPopUpScene::m_is_no_floating);
  EXPECT_EQ(InstallPopUp::event_str, "");
  // The ad type has a named constant for having no package, so the test compares with that instead
  // of repeating its value.
  EXPECT_EQ(ShopListScene::m_ad_type, ShopListScene::kNoPackage);
  // Both selection fields go back to -1. Zero would be wrong here, unlike for the numbers above.
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_EQ(ZuRenderManager::PRE_TOUCH_ID, -1);
}

}  // namespace
