// The first and later starts through the simulated host: the default package of the language is
// copied and unpacked once, the starter pictures come back whenever the first of them is gone,
// Korean users are asked for the terms once and the start-up request waits for their answer,
// an empty account shows its message and installs nothing, missing assets are logged
// without stopping the start, and a default package that does not unpack is tried again.
#include "tests/startup/StartupTestSupport.h"

namespace startuptest {
namespace {

// Adds the path of the unpacked package tree and a way to see the start-up request without a
// server.
class FirstStartTest : public StartupTest {
 protected:
  fs::path package() const { return storage / "kelvoria" / ".package"; }
  // Reads the log, so the capture must exist before the request goes out and be cleared between
  // two launches; otherwise the line of the earlier start would count for the later one.
  bool requestSent(const kv::LogCapture& capture) const {
    return capture.contains("sendCMD001 :: 0|0|000000");
  }
};

// KO selects default.zip, and the copy kept under kelvoria serves as the mark of a finished
// installation. The test then holds the request back until the terms are accepted, and starts a
// second time to show that neither step repeats.
TEST_F(FirstStartTest, KoreanFirstStartInstallsAndAsksForTheTermsOnce) {
  options.lang = "KO";
  // Opened before launch(), because the installation logs during the launch itself.
  kv::LogCapture capture;
  launch();
  EXPECT_TRUE(capture.contains("default zip not exist"));
  EXPECT_TRUE(capture.contains(std::to_string(fs::file_size(assets / "default.zip"))));
  EXPECT_EQ(readFile(storage / "kelvoria" / "default.zip"), readFile(assets / "default.zip"));
  // The archive is copied under a temporary name first; none of that may remain once the final
  // name exists.
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / ".default.zip.part"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default_en.zip"));
  EXPECT_EQ(readFile(package() / "auth_ko" / "body" / "00" / "icon_1.png"), "korean body");
  EXPECT_EQ(readFile(package() / "auth_ko" / "deco" / "00" / "icon_1.png"), "korean deco");
  for (const char* name : kStarterPictures)
    EXPECT_EQ(readFile(package() / name), pictureBytes(name)) << name;
  EXPECT_TRUE(hostGot("native_order\tshow_intro;0"));

  frames(kIntroFrames);
  EXPECT_TRUE(capture.contains("onAnimationFinishedPlayDelegate"));
  EXPECT_TRUE(hostGot("native_order\tshow_banner;0"));
  EXPECT_EQ(hostCount("showTerms"), 1);
  ASSERT_TRUE(host->termsPending());
  // Gives the request time to go out wrongly; without these frames the check below would pass even
  // if nothing held it back.
  frames(30);
  EXPECT_FALSE(requestSent(capture)) << "the request waits for the terms";
  EXPECT_FALSE(kv::Settings::getInstance()->getBoolForKey("terms"));

  std::string error;
  ASSERT_TRUE(host->acceptTerms(error)) << error;  // from a host thread
  // The acceptance comes from another thread, so its effect shows only after later frames, and the
  // test has to wait for it.
  ASSERT_TRUE(runUntil([&] { return requestSent(capture); }));
  EXPECT_TRUE(kv::Settings::getInstance()->getBoolForKey("terms"));
  // The server cannot be reached: the empty answer leaves the intro with its message.
  ASSERT_TRUE(runUntil([&] { return introMessage("intro_cpp_text01") != nullptr; }));
  EXPECT_FALSE(editorShown());

  // Next start: the flag was flushed to the settings file, no dialog, no reinstallation.
  fs::path extracted = package() / "auth_ko" / "body" / "00" / "icon_1.png";
  // Unpacking again would put "korean body" back, so this altered text reveals a repeated
  // installation.
  writeFile(extracted, "changed by the user");
  // Without this, the lines of the first start would break the check for no installation and
  // satisfy the one for the request.
  capture.clear();
  launch();
  EXPECT_FALSE(capture.contains("default zip not exist"));
  EXPECT_EQ(readFile(extracted), "changed by the user") << "nothing is unpacked again";
  frames(kIntroFrames);
  // Counts this launch alone: the one dialog of the first start is no longer in the host's record.
  EXPECT_EQ(hostCount("showTerms"), 0);
  EXPECT_TRUE(requestSent(capture));
}

// Also checks that the Korean archive and its folder stay away, so exactly one language's package
// is installed.
TEST_F(FirstStartTest, EnglishFirstStartInstallsTheEnglishPackageWithoutTerms) {
  kv::LogCapture capture;
  launch();
  EXPECT_EQ(readFile(storage / "kelvoria" / "default_en.zip"), readFile(assets / "default_en.zip"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default.zip"));
  EXPECT_EQ(readFile(package() / "auth_en" / "body" / "00" / "icon_1.png"), "english body");
  EXPECT_FALSE(fs::exists(package() / "auth_ko"));
  frames(kIntroFrames);
  EXPECT_EQ(hostCount("showTerms"), 0);
  EXPECT_TRUE(requestSent(capture));
}

TEST_F(FirstStartTest, SecondStartCopiesTheStarterPicturesAgainWhenTheFirstIsGone) {
  launch();
  fs::remove(package() / "main_body_bottom.png");
  writeFile(package() / "main_face.png", "edited");
  kv::LogCapture capture;
  launch();
  EXPECT_FALSE(capture.contains("default zip not exist"));
  for (const char* name : kStarterPictures)
    EXPECT_EQ(readFile(package() / name), pictureBytes(name)) << name << ": all four are written";

  // Only the first picture is looked at: with it present nothing is copied.
  writeFile(package() / "main_face.png", "edited");
  launch();
  EXPECT_EQ(readFile(package() / "main_face.png"), "edited");
}

TEST_F(FirstStartTest, KoreanUserWhoAcceptedBeforeIsNotAsked) {
  options.lang = "KO";
  kv::Settings::getInstance()->setFilePath((storage / "settings.kv").string());
  kv::Settings::getInstance()->setBoolForKey("terms", true);
  // The launch has to find the flag in the settings file, as an earlier run would have left it, so
  // a failed write ends the test here.
  ASSERT_TRUE(kv::Settings::getInstance()->flush());
  kv::LogCapture capture;
  launch();
  frames(kIntroFrames);
  EXPECT_EQ(hostCount("showTerms"), 0);
  EXPECT_TRUE(requestSent(capture));
}

// The installation is skipped as a whole, both the archive and the starter pictures, yet the start
// continues up to the request.
TEST_F(FirstStartTest, EmptyAccountShowsItsMessageAndInstallsNothing) {
  options.account = "";
  kv::LogCapture capture;
  launch();
  kv::Node* message = introMessage("intro_cpp_text00");
  ASSERT_NE(message, nullptr);
  auto* label = static_cast<kv::Label*>(message);
  EXPECT_EQ(label->getString(),
            LanguageManager::getInstance()->getStringForKey("intro_cpp_text00"));
  // An unknown key could make both sides of the comparison above empty.
  EXPECT_FALSE(label->getString().empty());
  EXPECT_EQ(label->getColor().g, 255);
  EXPECT_TRUE(onItsCard(label)) << "the message stands on its card";
  EXPECT_EQ(label->getLocalZOrder(), 200);
  EXPECT_FALSE(capture.contains("default zip not exist"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default_en.zip"));
  EXPECT_FALSE(fs::exists(package() / "main_body_bottom.png"));
  // The animation and the request still run.
  EXPECT_TRUE(hostGot("native_order\tshow_intro;0"));
  frames(kIntroFrames);
  EXPECT_TRUE(hostGot("native_order\tshow_banner;0"));
  EXPECT_TRUE(requestSent(capture));
  kv::Director::getInstance()->handleBackKey();
  EXPECT_TRUE(kv::Director::getInstance()->isEnded());
}

// The two losses are independent: the archive is missing entirely, while of the starter pictures
// only the one removed is skipped and the others are still copied.
TEST_F(FirstStartTest, MissingAssetsAreLoggedAndTheStartGoesOn) {
  fs::remove(assets / "default_en.zip");
  fs::remove(assets / "default" / "main_deco_red.png");
  kv::LogCapture capture;
  launch();
  EXPECT_TRUE(capture.contains("default zip asset default_en.zip missing"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default_en.zip"))
      << "no marker without a package, so a later start tries again";
  EXPECT_TRUE(capture.contains("starter picture default/main_deco_red.png missing"));
  EXPECT_TRUE(fs::exists(package() / "main_face.png"));
  frames(kIntroFrames);
  EXPECT_TRUE(requestSent(capture));
}

// The archive gets its final name only after it has unpacked, so a failure leaves no mark and the
// next start takes the first-start path again.
TEST_F(FirstStartTest, CorruptDefaultPackageIsNotMarkedAndTheNextStartRetries) {
  // Kept so that the sound archive can be put back for the second launch.
  const std::string good = readFile(assets / "default_en.zip");
  writeFile(assets / "default_en.zip", "PK\x03\x04 this is not a zip archive");
  kv::LogCapture capture;
  launch();
  EXPECT_TRUE(capture.contains("default zip default_en.zip did not unpack"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default_en.zip"));
  EXPECT_FALSE(fs::exists(storage / "kelvoria" / ".default_en.zip.part"));
  // The starter pictures do not depend on the archive and arrive even when it fails.
  EXPECT_TRUE(fs::exists(package() / "main_body_bottom.png"));
  frames(kIntroFrames);
  EXPECT_TRUE(requestSent(capture));

  // A later start with a sound asset installs it.
  writeFile(assets / "default_en.zip", good);
  capture.clear();
  launch();
  EXPECT_TRUE(capture.contains("default zip not exist"));
  EXPECT_EQ(readFile(storage / "kelvoria" / "default_en.zip"), good);
}

// The default package installs whole or not at all, like a server package: an archive with one
// bad entry or with nothing to install leaves the package tree as it was (the starter pictures
// aside) and is not marked, and a link planted at the package tree sends nothing outside the data
// folder.
TEST_F(FirstStartTest, ADefaultPackageThatCannotInstallWholeLeavesTheTreeAsItWas) {
  const fs::path elsewhere = temp.path / "elsewhere";
  struct Case {
    const char* name;
    std::vector<kvzip::ZipEntry> entries;
    bool linkedTree;
    const char* logged;
    const char* spoiled = nullptr;  // stored bytes of an entry that get one bit flipped
  };
  // In the first case a good entry precedes the bad one, so an installation that wrote entry by
  // entry would leave icon_1.png behind. In the second and third cases nothing remains to install,
  // either because there are only folders or because the sole name leads out of the tree.
  const std::vector<Case> cases = {
      {"an entry failing its CRC",
       {{"auth_en/body/00/icon_1.png", "english body"},
        {"auth_en/body/00/bad.png", "BAD-CRC", true}},
       false,
       "zip entry crc error: auth_en/body/00/bad.png",
       "BAD-CRC"},
      {"folders only", {{"auth_en/", ""}, {"auth_en/body/", ""}}, false, "holds no file"},
      {"names outside the tree only", {{"../escape.png", "x"}}, false, "holds no file"},
      {"a link planted at the package tree",
       {{"auth_en/body/00/icon_1.png", "english body"}},
       true,
       "package tree is a link or a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes every case a first start. A link left by an earlier case is removed itself, not
    // followed.
    fs::remove_all(storage / "kelvoria");
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    fs::create_directories(storage / "kelvoria");
    // Must be in place before launch(), which would otherwise create a real folder there.
    if (c.linkedTree) fs::create_directory_symlink(elsewhere, package());
    ASSERT_TRUE(kvzip::writeZip((assets / "default_en.zip").string(), c.entries));
    if (c.spoiled) {
      std::string zip = readFile(assets / "default_en.zip");
      // The entry is stored uncompressed, so its text can be found in the archive. The entry's
      // name is in lower case and does not match. Position 2 is the first "D", 0x44, which becomes
      // "d", 0x64: the length stays the same but the CRC no longer fits.
      zip[zip.find(c.spoiled) + 2] ^= 0x20;
      writeFile(assets / "default_en.zip", zip);
    }
    kv::LogCapture capture;
    launch();
    EXPECT_TRUE(capture.contains(c.logged));
    EXPECT_TRUE(capture.contains("default zip default_en.zip did not unpack"));
    EXPECT_FALSE(fs::exists(storage / "kelvoria" / "default_en.zip"));
    // exists() follows links, so in the link case this looks into the outside folder as well.
    EXPECT_FALSE(fs::exists(package() / "auth_en"));
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the link";
    for (const auto& e : fs::directory_iterator(storage / "kelvoria")) {
      const std::string name = e.path().filename().string();
      // Among the names starting with a dot, only the package tree and the cache may stay; a
      // temporary copy or staging folder would be reported here.
      EXPECT_TRUE(name == ".package" || name == ".cache" || name[0] != '.') << "leftover " << name;
    }
    // With a link at the tree the starter pictures are not expected either, since writing them
    // would fill the outside folder.
    if (!c.linkedTree) {
      for (const char* name : kStarterPictures)
        EXPECT_EQ(readFile(package() / name), pictureBytes(name)) << name;
    }
  }
}

// The banner and the request normally follow the end of the animation. Here there is none to wait
// for, so two frames must be enough instead of kIntroFrames.
TEST_F(FirstStartTest, MissingIntroAnimationStillLeadsToTheRequest) {
  // fs::remove deletes a link or an empty folder but fails on a full one. The new folder then
  // holds nothing but the broken file.
  fs::remove(assets / "gaf");
  fs::create_directories(assets / "gaf");
  writeFile(assets / "gaf" / "intro.gaf", "{ broken");
  kv::LogCapture capture;
  launch();
  frames(2);
  EXPECT_TRUE(capture.contains("animation gaf/intro.gaf: "));
  EXPECT_TRUE(hostGot("native_order\tshow_banner;0"));
  EXPECT_TRUE(requestSent(capture));
}

// Only the animation has a Japanese variant; the default package is the English one, as for other
// languages than Korean.
TEST_F(FirstStartTest, JapaneseUsesTheJapaneseAnimation) {
  options.lang = "JA";
  launch();
  kv::AnimatedObject* animation = introScene::mImp->getAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->getAsset()->getPath(), "gaf_ja/intro.gaf");
  EXPECT_TRUE(animation->getAsset()->isValid());
  EXPECT_EQ(animation->getLocalZOrder(), 100);
  EXPECT_FLOAT_EQ(animation->getPositionY(), 1136);
  // A looped animation would never finish, and the banner and the request wait for its end.
  EXPECT_FALSE(animation->isLooped());
  EXPECT_TRUE(fs::exists(storage / "kelvoria" / "default_en.zip"));
}

// The width is fixed at 640 and the height follows the frame's shape: a 320x568 frame is scaled by
// 640 / 320 = 2, giving 568 * 2 = 1136, while 640x960 keeps its 960.
TEST_F(FirstStartTest, LaunchSetsTheEngineUpAndRunsTheIntro) {
  struct Case {
    int frameWidth, frameHeight;
    float visibleHeight;  // the width is always 640
  };
  for (const Case c : {Case{320, 568, 1136}, Case{320, 640, 1280}, Case{640, 960, 960}}) {
    SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight));
    options.frameWidth = c.frameWidth;
    options.frameHeight = c.frameHeight;
    launch();
    kv::Director* director = kv::Director::getInstance();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 640);
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, c.visibleHeight);
    // Holds on the second and third launch too, so a new launch does not stack its intro on the
    // old one.
    ASSERT_EQ(director->getSceneCount(), 1u);
    frames(1);
    const auto& children = director->getRunningScene()->getChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].get(), static_cast<kv::Node*>(introScene::mImp));
  }
}

// In the background a full intro's worth of frames must neither raise the frame count nor reach
// the banner. After the return the same number is enough to finish the intro.
TEST_F(FirstStartTest, BackgroundPausesTheFrameLoop) {
  launch();
  kv::Director* director = kv::Director::getInstance();
  // Starts the intro but stays short of its end, so the banner is still to come when the app is
  // paused.
  frames(10);
  const unsigned long before = director->getFrameCount();
  desktop->delegate().applicationDidEnterBackground();
  frames(kIntroFrames);
  EXPECT_EQ(director->getFrameCount(), before);
  EXPECT_EQ(hostCount("native_order\tshow_banner;"), 0);
  desktop->delegate().applicationWillEnterForeground();
  frames(kIntroFrames);
  EXPECT_TRUE(hostGot("native_order\tshow_banner;0"));
}

// Runs the installation on the real archives instead of the fixture's small ones, and is skipped
// where they are absent.
TEST_F(FirstStartTest, ShippedDefaultPackagesInstall) {
  const fs::path shipped = KELVORIA_SOURCE_DIR "/assets";
  if (!fs::exists(shipped / "default.zip") || !fs::exists(shipped / "default_en.zip")) {
    GTEST_SKIP() << "the default packages are not among the assets yet";
  }
  kv::FileUtils::getInstance()->setAssetRoot(shipped.string());
  for (const char* lang : {"KO", "EN"}) {
    SCOPED_TRACE(lang);
    // Clears the marks and the tree, so the second language is installed from nothing and its
    // files are counted alone.
    fs::remove_all(storage / "kelvoria");
    options.lang = lang;
    launch();
    const std::string zip = std::string(lang) == "KO" ? "default.zip" : "default_en.zip";
    EXPECT_EQ(readFile(storage / "kelvoria" / zip), readFile(shipped / zip));
    size_t files = 0;
    // Folders add 0. The four starter pictures alone would give 4, so a higher count proves that
    // the archive brought files of its own.
    for (const auto& entry : fs::recursive_directory_iterator(package()))
      files += entry.is_regular_file();
    EXPECT_GT(files, 4u) << "the package's pictures beside the starter pictures";
    for (const char* name : kStarterPictures)
      EXPECT_EQ(readFile(package() / name), readFile(shipped / "default" / name)) << name;
  }
}

}  // namespace
}  // namespace startuptest
