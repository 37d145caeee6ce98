// The engine's download to a file against the local content server on loopback: the probe's
// announced length, the body streamed into the file with every block reported, plain requests,
// and the ways a transfer ends early (a stall, a full disk during the transfer or at the close, a
// file that cannot be made, no server, an abort from another thread).
#include <gtest/gtest.h>

#include <optional>

#include "engine/net/FileDownload.h"
#include "net/NetTestSupport.h"
#include "support/Emulation.h"

using namespace nettest;
using kvserver::FaultRule;
using namespace std::chrono_literals;

TEST(FileDownload, ProbeLearnsTheLengthAndFetchStreamsTheBodyIntoTheFile) {
  struct Case {
    const char* name;
    bool chunked;
    // What the probe should learn: the Content-Length, or -1 when a chunked answer announces none.
    int64_t length;
  };
  for (const Case& c : {Case{"with a length", false, 100000}, Case{"chunked", true, -1}}) {
    SCOPED_TRACE(c.name);
    kvserver::FaultRules faults;
    if (c.chunked) {
      ASSERT_TRUE(faults.add(FaultRule::Kind::Chunked, "/files/*"));
    }
    ServerFixture fixture(faults);
    kv::FileDownload download(fixture.server->baseUrl() + "/files/big.bin");
    const kv::FileDownload::Outcome probe = download.probe();
    // Completed says that the transfer ended without a transport error; whether the server had the
    // file is told by the status alone.
    EXPECT_TRUE(probe.completed) << probe.error;
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(download.announcedLength(), c.length);

    const fs::path target = fixture.dir.path / "big.copy";
    std::vector<size_t> blocks;
    const kv::FileDownload::Outcome fetched =
        download.fetch(target.string(), [&](size_t bytes) { blocks.push_back(bytes); });
    EXPECT_TRUE(fetched.completed) << fetched.error;
    EXPECT_EQ(fetched.status, 200);
    EXPECT_TRUE(fetched.error.empty());
    EXPECT_EQ(readFile(target), std::string(100000, 'x'));
    size_t reported = 0;
    for (size_t bytes : blocks) {
      // An empty block would be a report without progress, so each has to carry at least one byte,
      // and together they make up the body.
      EXPECT_GT(bytes, 0u);
      reported += bytes;
    }
    EXPECT_EQ(reported, 100000u);

    // Two plain GETs: nothing but the transport's own Host and Accept lines.
    const auto requests = fixture.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
      EXPECT_EQ(r.method, "GET");
      EXPECT_EQ(r.path, "/files/big.bin");
      // An exact count, so a header added by the client fails here even if the two expected ones
      // are still present.
      ASSERT_EQ(r.headers.size(), 2u);
      EXPECT_EQ(r.headers[0].first, "Host");
      EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"Accept", "*/*"}));
    }
  }
}

TEST(FileDownload, ATransferEndsEarlyWithAClearError) {
  struct Case {
    const char* name;
    std::optional<std::pair<FaultRule::Kind, std::string>> fault;
    std::string file;    // "" = the closed port
    // Joining paths with an absolute right-hand side drops the left one, which is how "/dev/full"
    // gets past the server's folder. Writes to that device fail as on a full disk.
    std::string target;  // below the server's folder ("" = "copy"), unless absolute
    size_t fileBuffer;   // 0 = the library's own
    bool probeFirst;     // else the fetch alone
    bool completed;
    long status;
    std::string error;
    size_t requests;
  };
  // Status and request count show how far each case came. A full disk is met after the 200
  // arrived. A missing folder gives 0 requests, because the file is opened before the server is
  // asked. For the failure at the close, the buffer of 1048576 bytes holds the whole short file,
  // so nothing is written until then.
  const std::vector<Case> cases = {
      {"a stall", std::pair{FaultRule::Kind::Delay, std::string("/files/*=60000")},
       "/files/big.bin", "", 0, false, false, 0, "no data for ", 1},
      {"a full disk during the transfer", std::nullopt, "/files/big.bin", "/dev/full", 0, false,
       false, 200, "cannot write /dev/full: No space left on device", 1},
      {"a full disk at the close", std::nullopt, "/files/line.txt", "/dev/full", 1 << 20, false,
       false, 200, "cannot write /dev/full: No space left on device", 1},
      {"a folder that is missing", std::nullopt, "/files/big.bin", "none/big.copy", 0, false, false,
       0, "cannot write", 0},
      {"no server", std::nullopt, "", "", 0, true, false, 0, "connect", 0},
      {"a status is no transport error", std::nullopt, "/files/none.bin", "", 0, true, true, 404,
       "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvserver::FaultRules faults;
    if (c.fault) {
      ASSERT_TRUE(faults.add(c.fault->first, c.fault->second));
    }
    ServerFixture fixture(faults);
    // The fixture's server runs in this case as well, but the address points at a port nobody
    // listens on, so it must count no request.
    const std::string url = c.file.empty()
                                ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/files/x"
                                : fixture.server->baseUrl() + c.file;
    kv::FileDownload download(url);
    download.setStallLimit(kvtest::realTimeLimit(1s));  // a slow start is no stall
    download.setBlockSizes(0, c.fileBuffer);
    kv::FileDownload::Outcome out;
    if (c.probeFirst) {
      out = download.probe();
    } else {
      const fs::path target = fixture.dir.path / (c.target.empty() ? "copy" : c.target);
      out = download.fetch(target.string(), [](size_t) {});
    }
    EXPECT_EQ(out.completed, c.completed);
    EXPECT_EQ(out.status, c.status);
    if (c.error.empty()) {
      EXPECT_TRUE(out.error.empty()) << out.error;
    } else {
      // Only a fragment is compared, since the full text may hold a time or a path that differs
      // between runs.
      EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
    }
    EXPECT_EQ(fixture.requests().size(), c.requests);
  }
}

TEST(FileDownload, AbortFromAnotherThreadEndsTheTransferAndRefusesTheNext) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/*=60000"));
  ServerFixture fixture(faults);
  kv::FileDownload download(fixture.server->baseUrl() + "/files/big.bin");
  // Written by the transfer thread and read here only after the join, so it needs no lock.
  kv::FileDownload::Outcome out;
  std::thread transfer(
      [&] { out = download.fetch((fixture.dir.path / "copy").string(), nullptr); });
  // Bounds the wait, so a request that never arrives makes the test fail instead of hang.
  const auto limit = std::chrono::steady_clock::now() + kvtest::realTimeLimit(15s);
  while (fixture.requests().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(2ms);
  // Counted before the abort but asserted after the join: a failed ASSERT returns, and destroying
  // a thread that is still joinable would end the whole process.
  const size_t requested = fixture.requests().size();
  download.abort();
  transfer.join();
  ASSERT_EQ(requested, 1u) << "the transfer was under way when it was aborted";
  EXPECT_FALSE(out.completed);
  EXPECT_EQ(out.error, "aborted");
  EXPECT_TRUE(download.isAborted());

  // The abort stays in force for the object: a later call fails with the same error and does not
  // reach the server.
  const kv::FileDownload::Outcome next = download.probe();
  EXPECT_FALSE(next.completed);
  EXPECT_EQ(next.error, "aborted");
  EXPECT_EQ(fixture.requests().size(), 1u) << "no request after the abort";
}
