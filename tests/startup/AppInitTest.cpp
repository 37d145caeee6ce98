// Reading the start-up answer: the update check (first entry of the app's market decides,
// versions compared part by part, two-part versions padded), ad records, the user record, and
// what the intro screen does with them: push the editor, send the update notice and stay, or
// show the no-user message and stay.
#include "tests/startup/StartupTestSupport.h"

namespace startuptest {
namespace {

// Ad and user parts of an answer with one ad and user code "U1".
constexpr const char* kAdsAndUser = "1|7||1||pk1.zip|ad.png|||U1|Nick|3|||||";

// Each of the first three dot-separated parts gives its leading digits, weighted 1,000,000, 1,000
// and 1. "3.1b.7rc" is 3 * 1000000 + 1 * 1000 + 7 = 3001007; a part without leading digits counts
// as 0, and a fourth part is ignored.
TEST(IntroVersion, NumbersFromVersionTexts) {
  struct Case {
    const char* text;
    // The capped first part in the last case gives 999999 * 1000000 + 1000, which does not fit in
    // 32 bits.
    int64_t number;
  };
  const Case cases[] = {
      {"3.0.9", 3000009},
      {"3.1.0", 3001000},
      {"3.1", 3001000},
      {"3", 3000000},
      {"", 0},
      {"none", 0},
      {"3.x.2", 3000002},
      {"3.1b.7rc", 3001007},
      {"10.20.30.40", 10020030},
      {".5", 5000},
      {"99999999999999999999.1", 999999001000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(introScene::versionNumber(c.text), c.number) << c.text;
}

class AppInitTest : public StartupTest {};

// An update notice ends the reading: the ad list stays empty and the user code keeps its "0". In
// the other rows the ads and the user record are read, and an empty user code leads to the message
// instead of the editor.
TEST_F(AppInitTest, AnswersAsATable) {
  struct Case {
    const char* name;
    const char* market;
    const char* appVersion;
    std::string answer;
    const char* update;  // address of the expected "update;" command, or null
    size_t ads;
    const char* userCode;  // after reading; "0" when the user record was not read
  };
  const std::string ads = kAdsAndUser;
  // The answer is one list split at "|". It starts with the notice count and four fields per
  // notice: type, a blank, the entries, a blank. Then come the ad count and six fields per ad, two
  // skipped fields, user code, nickname and notice number. Entries are separated by "#" and their
  // parts by "$". In the first row GO$3.1.0 is 3001000 against the app's 3000009, so the update
  // goes out.
  const Case cases[] = {
      {"newer version in the app's market", "GO", "3.0.9", "1|1||GO$3.1.0$market://new||" + ads,
       "market://new", 0, "0"},
      {"same version", "GO", "3.0.9", "1|1||GO$3.0.9$market://same||" + ads, nullptr, 1, "U1"},
      {"older version", "GO", "3.0.9", "1|1||GO$3.0.8$market://old||" + ads, nullptr, 1, "U1"},
      {"two-part version is newer", "GO", "3.0.9", "1|1||GO$3.1$market://two||" + ads,
       "market://two", 0, "0"},
      {"two-part version equals x.y.0", "GO", "3.1.0", "1|1||GO$3.1$market://two||" + ads, nullptr,
       1, "U1"},
      {"first matching entry decides", "GO", "3.0.9",
       "1|1||GO$3.0.9$market://first#GO$4.0.0$market://later||" + ads, nullptr, 1, "U1"},
      {"other market's newer version", "GO", "3.0.9",
       "1|1||ONE$9.9.9$one://x#GO$3.0.9$market://go||" + ads, nullptr, 1, "U1"},
      {"only another market", "ONE", "3.0.9", "1|1||GO$9.0.0$market://go||" + ads, nullptr, 1,
       "U1"},
      {"matching entry after another market", "ONE", "3.0.9",
       "1|1||GO$3.0.9$market://go#ONE$3.2.0$one://new||" + ads, "one://new", 0, "0"},
      {"notice of another type", "GO", "3.0.9", "1|2||GO$9.0.0$market://x||" + ads, nullptr, 1,
       "U1"},
      {"second notice record decides", "GO", "3.0.9",
       "2|2||GO$9.0.0$x||1||GO$3.5.0$market://second||" + ads, "market://second", 0, "0"},
      {"no notices, two ads", "GO", "3.0.9", "0|2|a1||2||http://x|p1|a2||1||pk|p2|||U9|N|0|||||",
       nullptr, 2, "U9"},
      {"empty answer", "GO", "3.0.9", "", nullptr, 0, ""},
      {"answer without user code", "GO", "3.0.9", "0|0|||||", nullptr, 0, ""},
      {"hostile counts", "GO", "3.0.9", "-5|999999999", nullptr, 0, ""},
      {"ad count beyond the records present", "GO", "3.0.9", "0|5|a1||2||http://x|p1", nullptr, 1,
       ""},
      {"last ad ends in an empty field", "GO", "3.0.9", "0|1|a1||2||http://x|", nullptr, 1, ""},
      {"notice count beyond the records present", "GO", "3.0.9", "9|1||GO$9.0.0$market://x|",
       "market://x", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch();
    // Set after launch(), so that the case's own market and version are in force when the answer
    // is read.
    ZuGlobalVal::MARKET = c.market;
    ZuGlobalVal::APP_VERSION = c.appVersion;
    kv::LogCapture capture;
    app_init_wrap(c.answer.c_str());
    EXPECT_TRUE(capture.contains("app_init : " + c.answer));
    // The count over the bare prefix also catches a second update command or one with a wrong
    // address; the check below then pins the address.
    EXPECT_EQ(hostCount("native_order\tupdate;"), c.update ? 1 : 0);
    if (c.update) {
      EXPECT_TRUE(hostGot(std::string("native_order\tupdate;") + c.update));
    }
    EXPECT_EQ(ZuGlobalVal::m_vt_ad.size(), c.ads);
    EXPECT_EQ(ZuGlobalVal::USER_CODE, c.userCode);
    // "0" means the record was not reached and "" that it was read without a code; neither opens
    // the editor.
    const bool user = std::string(c.userCode) != "" && std::string(c.userCode) != "0";
    EXPECT_EQ(editorShown(), user);
    // The message shows only when the user record was read and is empty.
    EXPECT_EQ(introMessage("intro_cpp_text01") != nullptr, std::string(c.userCode).empty());
    // A few more frames would let a delayed exit show itself: no answer may end the app.
    frames(2);
    EXPECT_FALSE(kv::Director::getInstance()->isEnded());
  }
}

// Every field holds a distinct value, so a reading that is off by one field shows up. The ad takes
// ad9 to banner.png, u5 and u6 are skipped, and CODE7 starts the user values.
TEST_F(AppInitTest, AdRecordAndUserRecordFields) {
  launch();
  app_init_wrap("0|1|ad9|x|2|y|http://example.invalid/|banner.png|u5|u6|CODE7|Kelvo|42|a|b|c|d|e");
  ASSERT_EQ(ZuGlobalVal::m_vt_ad.size(), 1u);
  const AD_ITEM& ad = ZuGlobalVal::m_vt_ad[0];
  EXPECT_EQ(ad.ad_id, "ad9");
  EXPECT_EQ(ad.action, "2");
  EXPECT_EQ(ad.target, "http://example.invalid/");
  EXPECT_EQ(ad.picture, "banner.png");
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "CODE7");
  EXPECT_EQ(ZuGlobalVal::NICK_NAME, "Kelvo");
  EXPECT_EQ(ZuGlobalVal::NOTICE_NO, 42);
  EXPECT_TRUE(editorShown());
  EXPECT_EQ(ZuHttp::getInstance()->getCurrentTag(), "0") << "outstanding answers are dropped";
  // The editor is looked for on the running scene only after frames have run, since the scene
  // change is the director's work.
  frames(2);
  EXPECT_EQ(kv::Director::getInstance()->getRunningScene()->getChildren()[0].get(),
            static_cast<kv::Node*>(EditScene::mImp));
}

TEST_F(AppInitTest, NoUserMessageAndBackKeyEndsTheApp) {
  launch();
  app_init_wrap("");
  kv::Node* message = introMessage("intro_cpp_text01");
  ASSERT_NE(message, nullptr);
  auto* label = static_cast<kv::Label*>(message);
  EXPECT_EQ(label->getString(),
            LanguageManager::getInstance()->getStringForKey("intro_cpp_text01"));
  // Guards the comparison above, which would also hold if the text were missing and both sides
  // were empty.
  EXPECT_FALSE(label->getString().empty());
  EXPECT_EQ(label->getColor().r, 80);
  EXPECT_EQ(label->getColor().b, 79);
  EXPECT_EQ(label->getLocalZOrder(), 200);
  EXPECT_FLOAT_EQ(label->getScale(), 0.5f);
  EXPECT_TRUE(onItsCard(label)) << "the message stands on its card";
  EXPECT_FLOAT_EQ(label->getAnchorPoint().y, 0);
  frames(1);
  kv::Director::getInstance()->handleBackKey();
  EXPECT_TRUE(kv::Director::getInstance()->isEnded());
}

// The answer carries a valid user, so only the absent intro can keep USER_CODE at "0".
TEST_F(AppInitTest, LateAnswerAfterTheIntroIsGoneIsDropped) {
  launch();
  // Destroying the director takes its scenes with it, which is what clears introScene::mImp.
  kv::Director::destroyInstance();
  EXPECT_EQ(introScene::mImp, nullptr);
  kv::LogCapture capture;
  app_init_wrap("0|0|||U1|N|0");
  EXPECT_TRUE(capture.contains("app_init: no intro screen"));
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "0");
}

}  // namespace
}  // namespace startuptest
