// The engine's HTTP client against the local content server on loopback: answers and broken
// transfers as a table, tags and user data, cancelling and shutting down under a stalled peer,
// completions only through the queue handed to the client (no director needed, none created).
#include <gtest/gtest.h>

#include <optional>

#include "net/NetTestSupport.h"

using namespace nettest;
using kvserver::FaultRule;
using namespace std::chrono_literals;

namespace {

struct Result {
  bool completed = false;
  bool succeed = false;
  long status = -1;
  std::string body;
  std::string error;
  std::string tag;
  void* userData = nullptr;
};

kv::RefPtr<kv::HttpRequest> makeRequest(const std::string& url, const std::string& tag,
                                        std::optional<Result>& result) {
  auto request = kv::HttpRequest::create();
  request->setUrl(url);
  request->setTag(tag);
  request->setResponseCallback([&result](kv::HttpClient*, kv::HttpResponse* r) {
    Result out;
    out.completed = r->isCompleted();
    out.succeed = r->isSucceed();
    out.status = r->getResponseCode();
    out.body.assign(r->getResponseData().begin(), r->getResponseData().end());
    out.error = r->getErrorBuffer();
    out.tag = r->getHttpRequest()->getTag();
    out.userData = r->getHttpRequest()->getUserData();
    result = out;
  });
  return request;
}

// Waits (bounded) until the worker has posted into `queue`.
bool waitForPosted(const kv::TaskQueue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + kvtest::realTimeLimit(15s);
  while (queue.pending() == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct TransferCase {
  const char* name;
  std::vector<std::pair<FaultRule::Kind, std::string>> faults;
  std::string path;  // "" = a port nobody listens on
  bool completed;
  long status;
  size_t bodySize;
  const char* errorFragment;  // "" when no error is expected
};

}  // namespace

TEST(HttpClient, TransfersAndBrokenTransfers) {
  const std::vector<TransferCase> cases = {
      {"plain file", {}, "/files/big.bin", true, 200, 100000, ""},
      {"chunked, no length",
       {{FaultRule::Kind::Chunked, "/files/*"}},
       "/files/big.bin",
       true,
       200,
       100000,
       ""},
      {"missing file", {}, "/files/none.bin", true, 404, 9, ""},
      {"status 500",
       {{FaultRule::Kind::Status, "/files/*=500"}},
       "/files/big.bin",
       true,
       500,
       9,
       ""},
      {"body cut after 1000 bytes",
       {{FaultRule::Kind::Cut, "/files/*=1000"}},
       "/files/big.bin",
       false,
       200,
       1000,
       "transfer closed"},
      {"chunked body cut",
       {{FaultRule::Kind::Chunked, "/files/*"}, {FaultRule::Kind::Cut, "/files/*=5000"}},
       "/files/big.bin",
       false,
       200,
       5000,
       ""},
      {"connection dropped",
       {{FaultRule::Kind::Drop, "/files/*"}},
       "/files/big.bin",
       false,
       0,
       0,
       ""},
      {"server never answers",
       {{FaultRule::Kind::Delay, "/files/*=60000"}},
       "/files/big.bin",
       false,
       0,
       0,
       "no data for 300 ms"},
      {"connection refused", {}, "", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvserver::FaultRules faults;
    for (const auto& [kind, arg] : c.faults)
      ASSERT_TRUE(faults.add(kind, arg));
    ServerFixture fixture(faults);
    const std::string url = c.path.empty()
                                ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/x"
                                : fixture.server->baseUrl() + c.path;
    kv::HttpClient client(kv::Director::getInstance()->shareTaskQueue());
    client.setConnectTimeout(2s);
    // Short for the stalled server, so that the case ends quickly; long for the others, so that a
    // loaded machine that is slow to send is not taken for a stall.
    const bool stalls = !c.faults.empty() && c.faults[0].first == FaultRule::Kind::Delay;
    client.setReadTimeout(stalls ? 300ms : 30s);
    std::optional<Result> result;
    auto request = makeRequest(url, "t1", result);
    int marker = 0;
    request->setUserData(&marker);
    client.send(request.get());
    EXPECT_TRUE(client.hasPendingWork());
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(client.hasPendingWork());
    EXPECT_EQ(result->completed, c.completed);
    EXPECT_EQ(result->succeed, c.completed && c.status == 200);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body.size(), c.bodySize);
    EXPECT_EQ(result->error.empty(), c.completed) << result->error;
    EXPECT_NE(result->error.find(c.errorFragment), std::string::npos) << result->error;
    EXPECT_EQ(result->tag, "t1");
    EXPECT_EQ(result->userData, &marker);
  }
}

TEST(HttpClient, CancelByTagDropsQueuedAndRunningRequests) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/line.txt=60000"));
  ServerFixture fixture(faults);
  kv::HttpClient client(kv::Director::getInstance()->shareTaskQueue());
  std::optional<Result> stalled, queued, other;
  auto a = makeRequest(fixture.server->baseUrl() + "/files/line.txt", "slow", stalled);
  auto b = makeRequest(fixture.server->baseUrl() + "/files/line.txt", "slow", queued);
  auto c = makeRequest(fixture.server->baseUrl() + "/files/big.bin", "fast", other);
  client.send(a.get());
  client.send(b.get());
  client.send(c.get());
  // Wait until the first transfer is running on the server, then cancel both "slow" ones.
  ASSERT_TRUE(drainUntil([&] { return !fixture.requests().empty(); }));
  client.cancel("slow");
  ASSERT_TRUE(drainUntil([&] { return other.has_value(); }));
  EXPECT_EQ(other->body.size(), 100000u);
  EXPECT_FALSE(stalled.has_value());
  EXPECT_FALSE(queued.has_value());
  EXPECT_FALSE(client.hasPendingWork());
  EXPECT_EQ(fixture.requests().size(), 2u);  // the queued "slow" one never went out
}

TEST(HttpClient, ShutdownDuringStalledTransferReturnsAndDropsCompletion) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "*=60000"));
  ServerFixture fixture(faults);
  std::optional<Result> result;
  {
    kv::HttpClient client(
        kv::Director::getInstance()
            ->shareTaskQueue());  // default time-outs: far longer than this test may take
    auto request = makeRequest(fixture.server->baseUrl() + "/files/big.bin", "t", result);
    client.send(request.get());
    ASSERT_TRUE(drainUntil([&] { return !fixture.requests().empty(); }));
  }  // the destructor aborts the transfer
  kv::Director::getInstance()->getTaskQueue().drain();
  EXPECT_FALSE(result.has_value());
}

TEST(HttpClient, RequestsAreServedInOrderAndDeliveredOnTheMainThread) {
  ServerFixture fixture;
  kv::HttpClient client(kv::Director::getInstance()->shareTaskQueue());
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> order;
  std::vector<kv::RefPtr<kv::HttpRequest>> requests;
  for (const char* tag : {"1", "2", "3"}) {
    auto r = kv::HttpRequest::create();
    r->setUrl(fixture.server->baseUrl() + "/files/line.txt");
    r->setTag(tag);
    r->setResponseCallback([&order, mainThread](kv::HttpClient*, kv::HttpResponse* resp) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      order.push_back(resp->getHttpRequest()->getTag());
    });
    requests.push_back(r);
    client.send(r.get());
  }
  ASSERT_TRUE(drainUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(HttpClient, CompletionsGoOnlyToTheQueueHandedToTheClient) {
  ServerFixture fixture;
  kv::Director::destroyInstance();
  auto queue = std::make_shared<kv::TaskQueue>();
  std::optional<Result> result;
  {
    kv::HttpClient client(queue);
    auto request = makeRequest(fixture.server->baseUrl() + "/files/line.txt", "t", result);
    client.send(request.get());
    ASSERT_TRUE(waitForPosted(*queue));
    // The worker reached no director, so it made none.
    EXPECT_EQ(kv::Director::existingInstance(), nullptr);
    EXPECT_FALSE(result.has_value());
    queue->drain();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "alpha\r\nbe\nta\r\n");
  }
}

TEST(HttpClient, AnAnswerArrivingAfterTheDirectorIsGoneCreatesNoDirector) {
  ServerFixture fixture;
  kv::HttpClient* client = kv::HttpClient::getInstance();
  std::shared_ptr<kv::TaskQueue> queue = kv::Director::getInstance()->shareTaskQueue();
  // A teardown in the wrong order: the director goes first, the client still has work.
  kv::Director::destroyInstance();
  std::optional<Result> result;
  auto request = makeRequest(fixture.server->baseUrl() + "/files/line.txt", "t", result);
  client->send(request.get());
  ASSERT_TRUE(waitForPosted(*queue));
  EXPECT_EQ(kv::Director::existingInstance(), nullptr);
  // The next director gets a client of its own; the old one's completion never runs.
  kv::HttpClient* fresh = kv::HttpClient::getInstance();
  EXPECT_FALSE(fresh->hasPendingWork());
  kv::Director::getInstance()->getTaskQueue().drain();
  EXPECT_FALSE(result.has_value());
  kv::HttpClient::destroyInstance();
}

// A peer that keeps sending, slowly or without end, meets the request's own bounds: the deadline
// however steadily bytes arrive, the body limit as the body streams in (announced or not).
TEST(HttpClient, EveryRequestIsBoundedInTimeAndSize) {
  struct Case {
    const char* name;
    std::vector<std::pair<FaultRule::Kind, std::string>> faults;
    std::chrono::milliseconds deadline;
    size_t maxBody;
    size_t bodyAtMost;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"server drips one byte a second",
       {{FaultRule::Kind::Rate, "/files/*=1"}},
       1500ms,
       kv::HttpRequest::kDefaultMaxBodyBytes,
       3,
       "no complete answer within 1500 ms"},
      {"announced length over the limit", {}, 30s, 1000, 0, "response larger than 1000 bytes"},
      {"unannounced body over the limit",
       {{FaultRule::Kind::Chunked, "/files/*"}},
       30s,
       1000,
       1000,
       "response larger than 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvserver::FaultRules faults;
    for (const auto& [kind, arg] : c.faults)
      ASSERT_TRUE(faults.add(kind, arg));
    ServerFixture fixture(faults);
    kv::HttpClient client(kv::Director::getInstance()->shareTaskQueue());
    client.setConnectTimeout(2s);
    client.setReadTimeout(30s);  // never met here: the drip sends a byte every second
    std::optional<Result> result;
    auto request = makeRequest(fixture.server->baseUrl() + "/files/big.bin", "t", result);
    request->setDeadline(c.deadline);
    request->setMaxBodyBytes(c.maxBody);
    client.send(request.get());
    ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->completed);
    EXPECT_LE(result->body.size(), c.bodyAtMost);
    EXPECT_NE(result->error.find(c.error), std::string::npos) << result->error;
  }
}

// Parallel requests run beside a dripping one and beside the ordered ones, which still run one
// after another in the order they were sent.
TEST(HttpClient, ADrippingPeerHoldsBackNoOtherRequest) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Rate, "/files/big.bin=1"));
  ServerFixture fixture(faults);
  kv::HttpClient client(kv::Director::getInstance()->shareTaskQueue());
  std::optional<Result> drip;
  auto dripping = makeRequest(fixture.server->baseUrl() + "/files/big.bin", "drip", drip);
  dripping->setParallel(true);
  client.send(dripping.get());
  std::vector<std::string> delivered;
  std::vector<kv::RefPtr<kv::HttpRequest>> others;
  for (int i = 0; i < 7; ++i) {
    auto r = kv::HttpRequest::create();
    r->setUrl(fixture.server->baseUrl() + "/files/line.txt");
    r->setTag("picture " + std::to_string(i));
    r->setParallel(true);
    r->setResponseCallback([&delivered](kv::HttpClient*, kv::HttpResponse* resp) {
      EXPECT_TRUE(resp->isSucceed());
      delivered.push_back(resp->getHttpRequest()->getTag());
    });
    others.push_back(r);
  }
  for (const char* tag : {"command 1", "command 2", "command 3"}) {
    auto r = kv::HttpRequest::create();
    r->setUrl(fixture.server->baseUrl() + "/files/line.txt");
    r->setTag(tag);
    r->setResponseCallback([&delivered](kv::HttpClient*, kv::HttpResponse* resp) {
      delivered.push_back(resp->getHttpRequest()->getTag());
    });
    others.push_back(r);
  }
  for (auto& r : others)
    client.send(r.get());
  ASSERT_TRUE(drainUntil([&] { return delivered.size() == others.size(); }));
  EXPECT_FALSE(drip.has_value());  // still dripping: 100000 bytes at one a second
  std::vector<std::string> commands;
  for (const auto& tag : delivered)
    if (tag.rfind("command", 0) == 0) commands.push_back(tag);
  EXPECT_EQ(commands, (std::vector<std::string>{"command 1", "command 2", "command 3"}));
  EXPECT_TRUE(client.hasPendingWork());
}
