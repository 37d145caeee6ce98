// The install popup: its texts from the string table, its button asking the host for the store
// page of the app named by the event tag, and nothing sent for a tag that names no known app.
#include <string>

#include "core/screens/popups/InstallPopUp.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"
#include "popups/PopUpTestSupport.h"

namespace popuptest {
namespace {

using InstallPopUpTest = PopUpTest;

TEST_F(InstallPopUpTest, ButtonAsksForTheStorePageOfTheEventApp) {
  struct Case {
    std::string tag;
    std::string command;  // "" for none
  };
  const Case cases[] = {
      {ZuGlobalVal::eventOstle, "install_market;ostle"},
      {ZuGlobalVal::eventLumvax, "install_market;lumvax"},
      {ZuGlobalVal::eventQuenby, "install_market;quenby"},
      {"ostle;aaa", ""},
      {"body", ""},
      {"", ""},
  };
  serve({});
  launch();
  if (HasFatalFailure()) return;
  LanguageManager* strings = LanguageManager::getInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE("tag \"" + c.tag + "\"");
    const int before = commandsStartingWith("install_market;");
    kv::RefPtr<kv::Scene> scene = InstallPopUp::scene(c.tag);
    EXPECT_EQ(InstallPopUp::event_str, c.tag);
    ASSERT_NE(InstallPopUp::mImp, nullptr);
    director->pushScene(scene.get());
    frames(2);
    for (const char* key : {"install_popup_text00", "install_popup_text01", "install_popup_btn"}) {
      auto* label = dynamic_cast<kv::Text*>(
          InstallPopUp::mImp->getUILayer()->findByName(std::string("lbl_") + key));
      ASSERT_NE(label, nullptr) << key;
      EXPECT_FALSE(strings->getStringForKey(key).empty()) << key;
      EXPECT_EQ(label->getString(), strings->getStringForKey(key));
    }

    run("tap btn_ok\n");
    EXPECT_EQ(InstallPopUp::mImp, nullptr) << "the popup stays after its button";
    EXPECT_EQ(commandsStartingWith("install_market;"), before + (c.command.empty() ? 0 : 1));
    if (!c.command.empty()) {
      EXPECT_EQ(commands().back(), c.command);
    }
    director->popScene();
    frames(2);
  }
}

}  // namespace
}  // namespace popuptest
