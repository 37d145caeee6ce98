// Shared pieces of the options tests: the editor started headless (EditorTest), the options
// panel opened through "btn_option", drags through the real touch path, and the pictures
// widgets show.
#pragma once

#include "core/screens/options/HelpScene.h"
#include "core/screens/options/LanguageScene.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/editor/EditorTestSupport.h"

namespace kvtest {

class OptionsTest : public EditorTest {
 protected:
  // Distinct values, so that a command with two fields swapped cannot pass.
  void setUserValues() {
    ZuGlobalVal::USER_CODE = "U1234";
    ZuGlobalVal::NICK_NAME = "mina";
    ZuGlobalVal::MAC_ADDRESS = "02:00:00:aa:bb:cc";
  }
  std::string userAndNick() const {
    return ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + ";aaa";
  }
  std::string macAndUser() const {
    return ZuGlobalVal::MAC_ADDRESS + ";" + ZuGlobalVal::USER_CODE + ";aaa";
  }

  OptionPopUpScene* options() const {
    return dynamic_cast<OptionPopUpScene*>(editor->getChildByTag(EditScene::kPopUpTag));
  }
  void openOptions() {
    run("tap btn_option\n");
    ASSERT_NE(options(), nullptr);
  }
  kv::ScrollView* scrollView() const { return static_cast<kv::ScrollView*>(find("scrollview")); }
  kv::PageView* pageView() const { return static_cast<kv::PageView*>(find("pageview")); }
  std::string text(const std::string& name) const {
    auto* label = dynamic_cast<kv::Text*>(find(name));
    return label ? label->getString() : "<no " + name + ">";
  }
  static std::string table(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
  }
  // The picture file a widget shows, without the asset folder.
  static std::string picture(kv::Texture2D* texture) {
    if (!texture) return "<none>";
    const std::string& path = texture->getPath();
    size_t png = path.rfind("png/");
    return png == std::string::npos ? path : path.substr(png);
  }
  std::string imageOf(const std::string& name) const {
    auto* image = dynamic_cast<kv::ImageView*>(find(name));
    return image ? picture(image->getTexture()) : "<no " + name + ">";
  }
  kv::Vec2 centre(const std::string& name) const {
    kv::Rect box = worldBox(name);
    return {box.midX(), box.midY()};
  }
  void moveTo(kv::Vec2 world) {
    director->handleTouchesMove({0}, {frame(world)});
    director->mainLoop();
  }
  // A drag in `steps` equal moves, then the finger is lifted.
  void drag(kv::Vec2 from, kv::Vec2 to, int steps = 10) {
    down(from);
    for (int i = 1; i <= steps; ++i)
      moveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    up(to);
  }
};

}  // namespace kvtest
