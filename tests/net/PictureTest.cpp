// Pictures into the cache through the content server: a good answer is stored whole and handed
// to the buttons' side with its id; a 404, a 500 or a cut body stores nothing; stopHttp() does
// not drop picture requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"

using namespace nettest;
using kvserver::FaultRule;

namespace {

// One call of the image delivery handler. The defaulted comparison lets a test check the whole
// list, and so the number and order of calls as well.
struct Delivered {
  int id;
  std::string path;
  bool operator==(const Delivered&) const = default;
};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this fixture, while the ZuHttp singleton outlives it; TearDown must
    // therefore clear the handler.
    ZuHttp::getInstance()->setImageDelivery([this](int id, const std::string& path) {
      delivered.push_back({id, path});
    });
  }
  void TearDown() override {
    ZuHttp::getInstance()->setImageDelivery(nullptr);
    // Dropping the shared client keeps requests left by a failed test from running into the next
    // one.
    kv::HttpClient::destroyInstance();
  }
  // Call this after starting a download: a client with no work counts as idle at once.
  bool waitIdle() {
    return drainUntil([] { return !kv::HttpClient::getInstance()->hasPendingWork(); });
  }
  TempDir cache;
  std::vector<Delivered> delivered;
};

}  // namespace

TEST_F(PictureTest, AGoodAnswerIsCachedAndDelivered) {
  ServerFixture fixture;
  const std::string path = (cache.path / "big.bin").string();
  kv::LogCapture log;
  ZuHttp::getInstance()->downloadUrlImage(fixture.server->baseUrl() + "/files/big.bin", 41, path);
  // Nothing has been drained since the request was sent, so its completion cannot have run yet and
  // the stop meets a picture request still outstanding.
  ZuHttp::getInstance()->stopHttp();  // commands only
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(readFile(path), std::string(100000, 'x'));
  EXPECT_EQ(delivered, (std::vector<Delivered>{{41, path}}));
  EXPECT_TRUE(log.contains(path + " completed"));
  EXPECT_TRUE(log.contains("response code: 200"));
  // No temporary file may stay beside the finished picture.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(PictureTest, AFailedAnswerStoresNothing) {
  struct Case {
    const char* name;
    FaultRule::Kind kind;
    const char* arg;
    const char* code;
  };
  // The cut case still logs code 200, since the status arrives before the body breaks off at 1000
  // of 100000 bytes. A check of the status alone would let that picture through.
  const std::vector<Case> cases = {
      {"status 404", FaultRule::Kind::Status, "/files/*=404", "response code: 404"},
      {"status 500", FaultRule::Kind::Status, "/files/*=500", "response code: 500"},
      {"body cut", FaultRule::Kind::Cut, "/files/*=1000", "response code: 200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvserver::FaultRules faults;
    ASSERT_TRUE(faults.add(c.kind, c.arg));
    ServerFixture fixture(faults);
    // The same path and the same `delivered` list serve all cases, so neither may hold anything
    // left from an earlier one.
    const std::string path = (cache.path / "pic.png").string();
    kv::LogCapture log;
    ZuHttp::getInstance()->downloadUrlImage(fixture.server->baseUrl() + "/files/big.bin", 7, path);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(log.contains(c.code));
    EXPECT_TRUE(log.contains("response failed"));
    // Only the prefix is checked, as the three cases fail in different ways.
    EXPECT_TRUE(log.contains("error buffer: "));
  }
}

// Pictures are fetched a few at a time: an icon server that drips one byte a second holds back
// none of the other pictures of the list.
TEST_F(PictureTest, ADrippingPictureHoldsBackNoOther) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Rate, "/files/big.bin=1"));
  ServerFixture fixture(faults);
  const std::string dripPath = (cache.path / "drip.png").string();
  ZuHttp::getInstance()->downloadUrlImage(fixture.server->baseUrl() + "/files/big.bin", 0,
                                          dripPath);
  std::vector<Delivered> expected;
  for (int id = 1; id <= 7; ++id) {
    const std::string path = (cache.path / ("icon" + std::to_string(id) + ".png")).string();
    ZuHttp::getInstance()->downloadUrlImage(fixture.server->baseUrl() + "/files/line.txt", id,
                                            path);
    expected.push_back({id, path});
  }
  ASSERT_TRUE(drainUntil([&] { return delivered.size() == expected.size(); }));
  std::sort(delivered.begin(), delivered.end(),
            [](const Delivered& a, const Delivered& b) { return a.id < b.id; });
  EXPECT_EQ(delivered, expected);
  EXPECT_FALSE(fs::exists(dripPath));
  EXPECT_TRUE(kv::HttpClient::getInstance()->hasPendingWork());  // the drip goes on
}
