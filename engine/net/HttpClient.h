// The engine's HTTP client: a queue of GET requests served by a worker thread (libcurl), ordered
// requests one after another, parallel ones a few at a time beside them; completions posted into
// a main-thread queue handed to the client (the director's, for the shared client); the worker
// touches nothing else of the engine. Connect and read time-outs (read = no data for that long),
// each request's deadline and body limit, cancelling by tag, and a shutdown that aborts running
// transfers at once. Every public call is made on the main thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/base/TaskQueue.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace kv {

class HttpClient {
 public:
  // Parallel requests on their way at once; more wait in the queue.
  static constexpr int kMaxParallelTransfers = 4;

  // The shared client of the process, created on first use and delivering into the director's
  // queue. A director made anew (tests) gets a new client: the old one is shut down first.
  static HttpClient* getInstance();
  // Shuts the shared client down (end of the process, or between tests).
  static void destroyInstance();

  // Completions are posted into `completions` and run where it is drained.
  explicit HttpClient(std::shared_ptr<TaskQueue> completions);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Apply to requests sent from now on.
  void setConnectTimeout(std::chrono::milliseconds timeout);
  void setReadTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds getConnectTimeout() const { return m_connectTimeout; }
  std::chrono::milliseconds getReadTimeout() const { return m_readTimeout; }

  // Queues the request; its completion runs on the main thread once the transfer has ended.
  void send(HttpRequest* request);
  // Drops every request with this tag, queued, running (aborted) or finished but not yet
  // delivered: their completions are never called.
  void cancel(const std::string& tag);
  // True while a sent request has not been delivered or cancelled.
  bool hasPendingWork() const;
  // Aborts the running transfers, drops everything queued and stops the worker. Undelivered
  // completions are dropped. Sending again starts a new worker.
  void shutdown();

 private:
  struct Worker;
  struct Delivery;
  void deliver(uint64_t id, bool completed, long status, std::vector<char> body, std::string error);

  std::shared_ptr<TaskQueue> m_completions;
  std::chrono::milliseconds m_connectTimeout{30000};
  std::chrono::milliseconds m_readTimeout{30000};
  uint64_t m_nextId = 1;
  std::unique_ptr<Worker> m_worker;
  // Shared with the posted completions, so that one arriving after the client is gone is dropped.
  std::shared_ptr<Delivery> m_delivery;
};

}  // namespace kv
