// introScene: the intro screen and the start-up sequence. It reads the host's values, installs
// the default sticker package on the first start, plays the intro animation, asks Korean users
// once for the terms, sends the start-up request and reads its answer (update notice, ad
// banners, user record), then pushes the editor over itself or shows a message and stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state/ScreenInstance.h"
#include "engine/anim/AnimatedObject.h"
#include "engine/anim/AnimationDelegates.h"
#include "engine/base/Color.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class CMDParser;

class introScene : public kv::Layer,
                   public kv::AnimationTextureLoadDelegate,
                   public kv::AnimationSequenceDelegate,
                   public kv::AnimationPlaybackDelegate {
 public:
  // The live intro screen; the start-up answer and the terms callback reach it through here.
  static introScene* mImp;

  static kv::RefPtr<kv::Scene> scene();
  static kv::RefPtr<introScene> create();
  ~introScene() override;

  bool init() override;
  void getGlobal();
  void startProcess();
  void app_init(const char* answer);
  // The host's terms dialog calls this (on the main thread) once the user accepts.
  static void callbackTerm();

  void onAnimationTextureLoad(const std::string& path, bool loaded) override;
  void onAnimationFinishedPlayDelegate(kv::AnimatedObject* animation) override;
  void onBackKey() override;

  // major x 1,000,000 + minor x 1,000 + patch, each part read by its leading digits (0 when
  // missing or not a number).
  static int64_t versionNumber(const std::string& version);

  // A message's colours: its text's and those of the card behind it.
  struct MessageLook {
    kv::Color3B text, card;
    uint8_t cardOpacity;
  };
  // The card behind a message is named after the message with this added.
  static constexpr const char* kCardSuffix = "_card";

  // Null once the editor covered the intro screen (the animation is released then).
  kv::AnimatedObject* getAnimation() const { return m_animation.get(); }

 private:
  introScene() = default;
  // `home`: root + "kelvoria/". Both write into the package tree without following a link.
  void installDefaultPackage(const std::string& zipName, const std::string& storedCopy,
                             const std::string& home);
  void copyStarterPictures(const std::string& home);
  // True when an update notice for this app's market was sent (the start-up stops there).
  bool readNotices(CMDParser& parser);
  void showMessage(const std::string& key, const MessageLook& look);
  // The stage's scale on this screen and where its top-left corner goes.
  struct StagePlacement {
    float scale;
    kv::Vec2 topLeft;
  };
  static StagePlacement stagePlacement(kv::Size stage);
  // Scales and places the animation so that its whole stage is on the screen.
  void placeAnimation(kv::Size stage);
  // Removes the animation and lets go of its pictures: the screen stays under the editor for
  // the whole run and is never seen again.
  void releaseAnimation();

  kv::RefPtr<kv::AnimatedObject> m_animation;
  float m_message_top = -1;  // where the next message's card starts; -1: no message yet
  std::vector<std::string> m_animation_pictures;  // as the texture cache knows them

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<introScene> m_instance{mImp, this};
};

// The start-up request's answer callback: forwards to the live intro screen.
void app_init_wrap(const char* answer);
