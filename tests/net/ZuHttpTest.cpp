// The server client through the real content server on loopback: the header lines as the server
// received them, the encoded parameter, superseding and stopHttp, the answer without CR and LF,
// header values that try to add a line, and failing transfers that still reach the callback.
#include <gtest/gtest.h>

#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"

using namespace nettest;
using kvserver::FaultRule;

namespace {

// Each entry pairs the name of the callback that ran with the answer it got. It is global because
// the callbacks are plain functions with no context argument, so it outlives a test and must be
// cleared before each one.
std::vector<std::pair<std::string, std::string>> g_answers;
void onFirst(const char* answer) {
  g_answers.emplace_back("first", answer);
}
void onSecond(const char* answer) {
  g_answers.emplace_back("second", answer);
}
// Filled in step with g_answers, but only by onNoted. SetUp does not clear it, so a test that uses
// onNoted clears it itself.
std::vector<bool> g_failed;
void onNoted(const char* answer) {
  g_answers.emplace_back("noted", answer);
  g_failed.push_back(ZuHttp::getInstance()->isAnswerFailed());
}

class ZuHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_answers.clear();
    kv::HttpClient::destroyInstance();
    auto clock = std::make_unique<kv::VirtualClock>(1700000000000);
    // The raw pointer is taken before the move, because clock is empty afterwards. The Director
    // owns the object, and m_clock only borrows it to move the time.
    m_clock = clock.get();
    kv::Director::getInstance()->setClock(std::move(clock));
    // These settings are globals that some tests overwrite, so they are all set again here.
    // HTTP_URL is not among them: each test points it at its own server.
    ZuGlobalVal::APP_VERSION = "3.0.9";
    ZuGlobalVal::MARKET = "GO";
    ZuGlobalVal::OS = "AND";
    ZuGlobalVal::LANGUAGE = "KO";
    ZuGlobalVal::SCREEN = "640";
    ZuGlobalVal::MAC_ADDRESS = "mac";
    ZuGlobalVal::USER_CODE = "0";
    ZuGlobalVal::APP_TYPE = "FREE";
    ZuGlobalVal::ACCOUNT = "tester@example.com";
  }
  void TearDown() override {
    // The deadlines are kept in the ZuHttp singleton, so a shortened one would carry over into
    // later tests.
    ZuHttp::getInstance()->setDeadlines(ZuHttp::kCommandDeadline, ZuHttp::kPictureDeadline);
    ZuHttp::getInstance()->stopHttp();
    kv::HttpClient::destroyInstance();
  }
  void useServer(ServerFixture& fixture) { ZuGlobalVal::HTTP_URL = fixture.server->actionUrl(); }
  // Commands sent in different milliseconds get different tags.
  void nextMillisecond() { m_clock->setWallMillis(m_clock->wallMillis() + 1); }
  // Once this returns true the client has nothing pending, so the tests read g_answers and the
  // server's request list only after it. Callers assert the result, as a false means the work did
  // not finish.
  bool waitIdle() {
    return drainUntil([] { return !kv::HttpClient::getInstance()->hasPendingWork(); });
  }

  kv::VirtualClock* m_clock = nullptr;
};

}  // namespace

TEST_F(ZuHttpTest, CommandHeadersArriveInOrderWithTheEncodedParameter) {
  ServerFixture fixture;
  useServer(fixture);
  ZuHttp::getInstance()->sendCMD001(onFirst, "0|0|000000");
  // Each command has to finish before the next is sent, since a newer command supersedes one still
  // outstanding and its answer would be lost.
  ASSERT_TRUE(waitIdle());
  nextMillisecond();
  ZuHttp::getInstance()->sendCMD006(onFirst, "");
  ASSERT_TRUE(waitIdle());
  nextMillisecond();
  ZuHttp::getInstance()->sendCMD900(onFirst, "a b~\xEA\xB0\x80/+");
  ASSERT_TRUE(waitIdle());

  const auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/html; charset=UTF-8"},
      {"CMD", "CMD001"},
      {"APP_VERSION", "3.0.9"},
      {"APP_ID", ZuGlobalVal::APP_ID},
      {"MARKET", "GO"},
      {"OS", "AND"},
      {"LANGUAGE", "KO"},
      {"SCREEN", "640"},
      {"MAC_ADDRESS", "mac"},
      {"USER_CODE", "0"},
      {"APP_TYPE", "FREE"},
      {"ACCOUNT", "tester@example.com"},
  };
  // Besides the twelve lines only the transport's own Host and Accept lines may appear.
  std::vector<std::pair<std::string, std::string>> ours;
  // Any header other than the two skipped names is kept, so an unexpected extra line makes the
  // comparison fail.
  for (const auto& h : requests[0].headers) {
    if (h.first == "Host" || h.first == "Accept") continue;
    ours.push_back(h);
  }
  // Comparing whole vectors checks the order and the number of lines as well as their values.
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/sticker309/action");
  EXPECT_EQ(requests[0].query, "param=0%7C0%7C000000");
  EXPECT_EQ(requests[1].header("CMD"), "CMD006");
  // An empty parameter still sends the name and the equals sign.
  EXPECT_EQ(requests[1].query, "param=");
  // The space becomes %20, not a plus, and a real plus becomes %2B. The tilde stays as it is, and
  // the three-byte UTF-8 character is escaped byte by byte.
  EXPECT_EQ(requests[2].query, "param=a%20b~%EA%B0%80%2F%2B");

  ASSERT_EQ(g_answers.size(), 3u);
  EXPECT_EQ(g_answers[0].second, "1|1||GO$3.0.9$market://x||1|7||1||pk1.zip|" +
                                     fixture.server->baseUrl() +
                                     "/files/b/ad.png|||U42|Nick|3|||||");
  EXPECT_EQ(g_answers[1].second, "1");
}

TEST_F(ZuHttpTest, CatalogueAndBannerAnswers) {
  ServerFixture fixture;
  useServer(fixture);
  ZuHttp::getInstance()->sendCMD008(onFirst);
  ASSERT_TRUE(waitIdle());
  nextMillisecond();
  ZuHttp::getInstance()->sendCMD004(onSecond);
  ASSERT_TRUE(waitIdle());
  const std::string base = fixture.server->baseUrl() + "/files";
  ASSERT_EQ(g_answers.size(), 2u);
  EXPECT_EQ(g_answers[0].second,
            "2|pk1.zip|1|" + base + "/b/one.png|http://example.invalid/|2|" + base + "/b/two.png");
  EXPECT_EQ(g_answers[1].second, "1|pk1.zip||부|하나|body|top|2||||" + base + "/i/1.png|" + base +
                                     "/p/1.png|" + base + "/a/pk1.zip|0|12||");
  // Neither command takes a parameter from its caller, yet both send 0.
  for (const auto& r : fixture.requests())
    EXPECT_EQ(r.query, "param=0");
}

TEST_F(ZuHttpTest, ANewerCommandSupersedesAnOutstandingOne) {
  kvserver::FaultRules faults;
  // The 300 ms delay keeps the first command outstanding while the second is sent. Without it the
  // first answer might arrive in time and nothing would be superseded.
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "CMD008=300"));
  ServerFixture fixture(faults);
  useServer(fixture);
  kv::LogCapture log;
  ZuHttp::getInstance()->sendCMD008(onFirst);
  nextMillisecond();
  ZuHttp::getInstance()->sendCMD004(onSecond);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(g_answers.size(), 1u);
  EXPECT_EQ(g_answers[0].first, "second");
  // The superseded command leaves only this log entry; its callback does not run.
  EXPECT_TRUE(log.contains("http error"));
}

TEST_F(ZuHttpTest, StopHttpDropsTheOutstandingAnswer) {
  ServerFixture fixture;
  useServer(fixture);
  kv::LogCapture log;
  ZuHttp::getInstance()->sendCMD004(onFirst);
  EXPECT_NE(ZuHttp::getInstance()->getCurrentTag(), "0");
  ZuHttp::getInstance()->stopHttp();
  EXPECT_EQ(ZuHttp::getInstance()->getCurrentTag(), "0");
  // Waiting after the stop matters: an empty g_answers then shows that the answer was dropped, not
  // that it was still on its way.
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(g_answers.empty());
  EXPECT_TRUE(log.contains("http error"));
}

TEST_F(ZuHttpTest, TagIsNeverZero) {
  // 5 << 32 is 21474836480, whose low 32 bits are all 0. The tag would come out as "0", the value
  // that stopHttp leaves behind, so "1" is expected instead. The int64_t is needed because
  // shifting a 32-bit int by 32 is undefined.
  m_clock->setWallMillis(int64_t{5} << 32);  // milliseconds modulo 2^32 are 0
  ServerFixture fixture;
  useServer(fixture);
  ZuHttp::getInstance()->sendCMD004(onFirst);
  EXPECT_EQ(ZuHttp::getInstance()->getCurrentTag(), "1");
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(g_answers.size(), 1u);
}

TEST_F(ZuHttpTest, AnswerLosesEveryCarriageReturnAndLineFeed) {
  ServerFixture fixture;
  // Any plain GET answers through the same path; this file holds CR LF pairs and a lone LF.
  ZuGlobalVal::HTTP_URL = fixture.server->baseUrl() + "/files/line.txt";
  ZuHttp::getInstance()->sendCMD202(onFirst, "7");
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(g_answers.size(), 1u);
  // The breaks are removed with nothing put in their place, so the words run together.
  EXPECT_EQ(g_answers[0].second, "alphabeta");
}

TEST_F(ZuHttpTest, WithoutCallbackTheAnswerIsLogged) {
  ServerFixture fixture;
  useServer(fixture);
  kv::LogCapture log;
  ZuHttp::getInstance()->sendCMD202(nullptr, "7");
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(log.contains("result ok"));
}

TEST_F(ZuHttpTest, LineBreaksInHeaderValuesCannotAddHeaderLines) {
  ServerFixture fixture;
  useServer(fixture);
  ZuGlobalVal::ACCOUNT = "evil\r\nX-Injected: 1";
  ZuGlobalVal::USER_CODE = "u\n1";
  // Building the header directly lets the lines be checked before sending; the request below then
  // checks what the server received.
  ZuHttp::getInstance()->makeHeader("CMD004");
  for (const auto& line : ZuHttp::getInstance()->getHeaders()) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  ZuHttp::getInstance()->sendCMD004(onFirst);
  ASSERT_TRUE(waitIdle());
  const auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the CR and LF go and the rest of the value stays, so the text after them remains part of
  // the ACCOUNT line.
  EXPECT_EQ(requests[0].header("ACCOUNT"), "evilX-Injected: 1");
  EXPECT_EQ(requests[0].header("USER_CODE"), "u1");
  EXPECT_EQ(requests[0].header("X-Injected"), "<missing>");
  EXPECT_EQ(g_answers.size(), 1u);
}

TEST_F(ZuHttpTest, AnEmptyValueStillSendsItsHeaderLine) {
  ServerFixture fixture;
  useServer(fixture);
  ZuGlobalVal::ACCOUNT = "";
  ZuHttp::getInstance()->sendCMD004(onFirst);
  ASSERT_TRUE(waitIdle());
  const auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 1u);
  // An absent header would read as "<missing>", so the empty string shows that the line was sent.
  EXPECT_EQ(requests[0].header("ACCOUNT"), "");
}

TEST_F(ZuHttpTest, FailedTransfersStillReachTheCallback) {
  struct Case {
    const char* name;
    FaultRule::Kind kind;
    const char* arg;
    std::string answer;
  };
  // The answer column is what the callback gets. A cut after 6 bytes of "1|pk1.zip..." delivers
  // "1|pk1.", so a non-empty answer does not mean success.
  const std::vector<Case> cases = {
      {"status 500", FaultRule::Kind::Status, "CMD004=500", "error 500"},
      {"body cut after 6 bytes", FaultRule::Kind::Cut, "CMD004=6", "1|pk1."},
      {"connection dropped", FaultRule::Kind::Drop, "CMD004", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_answers.clear();
    kvserver::FaultRules faults;
    ASSERT_TRUE(faults.add(c.kind, c.arg));
    ServerFixture fixture(faults);
    useServer(fixture);
    kv::LogCapture log;
    nextMillisecond();
    ZuHttp::getInstance()->sendCMD004(onFirst);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].second, c.answer);
    EXPECT_TRUE(log.contains("response failed"));
  }
}

TEST_F(ZuHttpTest, ConnectionRefusedGivesAnEmptyAnswer) {
  // No server is started here; the URL names a loopback port that is closed.
  ZuGlobalVal::HTTP_URL = "http://127.0.0.1:" + std::to_string(closedPort()) + "/sticker309/action";
  kv::LogCapture log;
  ZuHttp::getInstance()->sendCMD004(onFirst);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(g_answers.size(), 1u);
  EXPECT_EQ(g_answers[0].second, "");
  EXPECT_TRUE(log.contains("response failed"));
}

TEST_F(ZuHttpTest, CommandsSetTheTwentySecondTimeOuts) {
  ServerFixture fixture;
  useServer(fixture);
  // Starting from 1 second shows that the 20 seconds come from sending the command and were not
  // there already.
  kv::HttpClient::getInstance()->setConnectTimeout(std::chrono::seconds(1));
  kv::HttpClient::getInstance()->setReadTimeout(std::chrono::seconds(1));
  ZuHttp::getInstance()->sendCMD004(onFirst);
  EXPECT_EQ(kv::HttpClient::getInstance()->getConnectTimeout(), std::chrono::seconds(20));
  EXPECT_EQ(kv::HttpClient::getInstance()->getReadTimeout(), std::chrono::seconds(20));
  ASSERT_TRUE(waitIdle());
}

// A command is bounded as a whole: a server that drips its answer, or sends more than a command
// answer can hold, fails it. The callback still runs, and can tell that the answer failed.
TEST_F(ZuHttpTest, ADrippingOrOversizedAnswerFailsTheCommand) {
  struct Case {
    const char* name;
    std::vector<std::pair<FaultRule::Kind, const char*>> faults;
    const char* action;  // the command endpoint's path; "" for the real one
    const char* error;
  };
  // An empty error marks the case that must succeed. The file has 300 << 10 = 307200 bytes, above
  // the limit of 262144. The chunked case announces no length, so the excess can only be noticed
  // while the body arrives.
  const std::vector<Case> cases = {
      {"answer dripping one byte a second",
       {{FaultRule::Kind::Rate, "CMD004=1"}},
       "",
       "no complete answer within 1500 ms"},
      {"answer of 300 KB", {}, "/files/huge.txt", "response larger than 262144 bytes"},
      {"answer of 300 KB without a length",
       {{FaultRule::Kind::Chunked, "*"}},
       "/files/huge.txt",
       "response larger than 262144 bytes"},
      {"good answer", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_answers.clear();
    g_failed.clear();
    kvserver::FaultRules faults;
    for (const auto& [kind, arg] : c.faults)
      ASSERT_TRUE(faults.add(kind, arg));
    ServerFixture fixture(faults);
    writeFile(fixture.dir.path / "files" / "huge.txt", std::string(300 << 10, 'a'));
    useServer(fixture);
    // This must follow useServer, which would otherwise overwrite the URL.
    if (*c.action) ZuGlobalVal::HTTP_URL = fixture.server->baseUrl() + c.action;
    // Only the command deadline is shortened, so the dripping case fails after 1.5 seconds; the
    // picture deadline keeps its default.
    ZuHttp::getInstance()->setDeadlines(std::chrono::milliseconds(1500), ZuHttp::kPictureDeadline);
    kv::LogCapture log;
    nextMillisecond();
    ZuHttp::getInstance()->sendCMD004(onNoted);
    ASSERT_TRUE(waitIdle());
    // onNoted adds to both vectors, so one entry here also makes g_answers[0] valid below.
    ASSERT_EQ(g_failed.size(), 1u);
    EXPECT_EQ(g_failed[0], *c.error != 0);
    // The size limit holds for failed answers too, whatever part of the body reaches the callback.
    EXPECT_LE(g_answers[0].second.size(), ZuHttp::kMaxCommandAnswerBytes);
    if (*c.error) {
      EXPECT_TRUE(log.contains(std::string("error buffer: ") + c.error));
    }
    EXPECT_FALSE(ZuHttp::getInstance()->isAnswerFailed());  // only while the callback runs
  }
}
