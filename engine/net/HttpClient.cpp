#include "engine/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/net/CurlHandles.h"
#include "engine/scene/Director.h"

namespace kv {

namespace {

// How often the worker looks at its abort flags and the deadlines while transfers wait.
constexpr int kPollSliceMs = 50;

using SteadyClock = std::chrono::steady_clock;

struct Job {
  uint64_t id = 0;
  std::string tag;
  std::string url;
  std::vector<std::string> headers;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds readTimeout{0};
  std::chrono::milliseconds deadline{0};
  size_t maxBodyBytes = 0;
  bool parallel = false;
};

struct Outcome {
  bool completed = false;
  long status = 0;
  std::vector<char> body;
  std::string error;
};

// Per-transfer state the curl callbacks write into (worker thread only).
struct Transfer {
  std::vector<char> body;
  size_t maxBytes = 0;
  SteadyClock::time_point lastData;
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (bytes > t->maxBytes - t->body.size()) {
    t->tooLarge = true;
    return 0;  // makes curl end the transfer with a write error
  }
  t->body.insert(t->body.end(), data, data + bytes);
  t->lastData = SteadyClock::now();
  return bytes;
}

size_t onHeader(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->lastData = SteadyClock::now();
  return size * count;
}

// libcurl drops a header line whose value is empty; its "Name;" form sends "Name:" as it is.
std::string curlHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || line.find_first_not_of(' ', colon + 1) != std::string::npos)
    return line;
  return line.substr(0, colon) + ";";
}

// One transfer on its way: its easy handle is a member of the worker's multi handle from
// construction to destruction.
struct Active {
  Job job;
  CURLM* multi = nullptr;
  CurlHeaderList headers;  // outlives the easy handle that points to it
  CurlEasy easy;
  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {0};
  SteadyClock::time_point started;
  bool readClockRunning = false;
  bool member = false;

  ~Active() {
    if (member) curl_multi_remove_handle(multi, easy.get());
  }
  // Builds the handle and adds it to `multiHandle`; false (with `error`) when curl cannot.
  bool start(CURLM* multiHandle, std::string& error);
  // A time-out text once the read time-out or the deadline has passed, else empty.
  std::string timedOut(SteadyClock::time_point now);
  Outcome finish(CURLcode result, std::string timeOut);
};

bool Active::start(CURLM* multiHandle, std::string& error) {
  for (const auto& line : job.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), curlHeaderLine(line).c_str());
    if (!longer) {
      error = "cannot build the request headers";
      return false;
    }
    headers.release();  // now part of `longer`
    headers.reset(longer);
  }
  easy.reset(curl_easy_init());
  CURL* e = easy.get();
  if (!e) {
    error = "cannot create a transfer";
    return false;
  }
  transfer.maxBytes = job.maxBodyBytes;
  curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.connectTimeout.count()));
  // An announced length over the limit is refused before any of the body is taken in.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBodyBytes));
  multi = multiHandle;
  if (curl_multi_add_handle(multi, e) != CURLM_OK) {
    error = "cannot start a transfer";
    return false;
  }
  member = true;
  started = SteadyClock::now();
  return true;
}

std::string Active::timedOut(SteadyClock::time_point now) {
  if (job.deadline.count() > 0 && now - started > job.deadline)
    return "no complete answer within " + std::to_string(job.deadline.count()) + " ms";
  if (!readClockRunning) {
    // The read clock starts once the request is on its way (also on a reused connection), or
    // at the latest when the connect time-out has passed.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer > 0 || now - started > job.connectTimeout) {
      readClockRunning = true;
      transfer.lastData = now;
    }
  } else if (now - transfer.lastData > job.readTimeout) {
    return "no data for " + std::to_string(job.readTimeout.count()) + " ms";
  }
  return {};
}

Outcome Active::finish(CURLcode result, std::string timeOut) {
  Outcome out;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &out.status);
  out.body = std::move(transfer.body);
  if (!timeOut.empty()) {
    out.error = std::move(timeOut);
  } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    out.error = "response larger than " + std::to_string(job.maxBodyBytes) + " bytes";
  } else if (result != CURLE_OK) {
    out.error = errorText[0] ? errorText : curl_easy_strerror(result);
  } else {
    out.completed = true;
  }
  return out;
}

}  // namespace

// Main-thread side: requests sent and not yet delivered, by id.
struct HttpClient::Delivery {
  std::unordered_map<uint64_t, RefPtr<HttpRequest>> inFlight;
};

// Worker side: the queue, the transfers on their way and the thread that runs them.
struct HttpClient::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by the mutex.
  std::deque<Job> queue;
  std::unordered_map<uint64_t, std::string> runningTags;
  std::unordered_set<uint64_t> aborted;
  std::atomic<bool> stopping{false};
  // Made before the thread starts, so curl_multi_wakeup may be called at any time.
  CurlMulti multi;
  std::thread thread;
  HttpClient* owner = nullptr;
  std::weak_ptr<Delivery> delivery;
  std::shared_ptr<TaskQueue> completions;
  // The worker thread's own.
  std::vector<std::unique_ptr<Active>> active;

  void run();
  // Moves the queued jobs that may start now into `starting` (mutex held): the first ordered
  // job when no ordered one runs, parallel ones while fewer than the limit run.
  void takeStartable(std::vector<Job>& starting);
  void post(uint64_t id, Outcome out);
  void interrupt() {
    if (multi) curl_multi_wakeup(multi.get());
  }
};

void HttpClient::Worker::takeStartable(std::vector<Job>& starting) {
  bool orderedBusy = false;
  int parallelRunning = 0;
  for (const auto& a : active) {
    if (a->job.parallel)
      ++parallelRunning;
    else
      orderedBusy = true;
  }
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->parallel ? parallelRunning >= kMaxParallelTransfers : orderedBusy) {
      ++it;
      continue;
    }
    if (it->parallel)
      ++parallelRunning;
    else
      orderedBusy = true;
    runningTags.emplace(it->id, it->tag);
    starting.push_back(std::move(*it));
    it = queue.erase(it);
  }
}

void HttpClient::Worker::post(uint64_t id, Outcome out) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    runningTags.erase(id);
    aborted.erase(id);
  }
  // The client may be gone by the time the main thread gets to this; the weak handle tells.
  std::weak_ptr<Delivery> target = delivery;
  HttpClient* client = owner;
  completions->post([target, client, id, out = std::move(out)]() mutable {
    if (target.expired()) return;
    client->deliver(id, out.completed, out.status, std::move(out.body), std::move(out.error));
  });
}

void HttpClient::Worker::run() {
  for (;;) {
    std::vector<Job> starting;
    std::unordered_set<uint64_t> abort;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (active.empty()) wake.wait(lock, [this] { return stopping.load() || !queue.empty(); });
      if (stopping) break;
      takeStartable(starting);
      abort.swap(aborted);
      for (uint64_t id : abort)
        runningTags.erase(id);
    }
    std::erase_if(active, [&](const auto& a) { return abort.count(a->job.id) != 0; });
    for (Job& job : starting) {
      auto a = std::make_unique<Active>();
      a->job = std::move(job);
      std::string error;
      if (a->start(multi.get(), error)) {
        active.push_back(std::move(a));
      } else {
        Outcome out;
        out.error = std::move(error);
        post(a->job.id, std::move(out));
      }
    }

    int running = 0;
    curl_multi_perform(multi.get(), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(active.begin(), active.end(),
                             [&](const auto& a) { return a->easy.get() == msg->easy_handle; });
      if (it == active.end()) continue;
      const CURLcode result = msg->data.result;  // `msg` is void once a handle is removed
      const uint64_t id = (*it)->job.id;
      Outcome out = (*it)->finish(result, {});
      active.erase(it);
      post(id, std::move(out));
    }
    const auto now = SteadyClock::now();
    for (auto it = active.begin(); it != active.end();) {
      std::string timeOut = (*it)->timedOut(now);
      if (timeOut.empty()) {
        ++it;
        continue;
      }
      const uint64_t id = (*it)->job.id;
      Outcome out = (*it)->finish(CURLE_OPERATION_TIMEDOUT, std::move(timeOut));
      it = active.erase(it);
      post(id, std::move(out));
    }
    if (!active.empty()) curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);
  }
  active.clear();  // aborted: no completion
}

// ---- HttpClient

HttpClient* HttpClient::getInstance() {
  HttpClient* client = Singleton<HttpClient>::existing();
  std::shared_ptr<TaskQueue> queue = Director::getInstance()->shareTaskQueue();
  // Completions posted into a departed director's queue would never run.
  if (!client || client->m_completions != queue)
    client = Singleton<HttpClient>::replace(std::move(queue));
  return client;
}

void HttpClient::destroyInstance() {
  Singleton<HttpClient>::destroy();
}

HttpClient::HttpClient(std::shared_ptr<TaskQueue> completions)
    : m_completions(std::move(completions)), m_delivery(std::make_shared<Delivery>()) {
  initCurlOnce();
}

HttpClient::~HttpClient() {
  shutdown();
}

void HttpClient::setConnectTimeout(std::chrono::milliseconds timeout) {
  m_connectTimeout = timeout;
}

void HttpClient::setReadTimeout(std::chrono::milliseconds timeout) {
  m_readTimeout = timeout;
}

void HttpClient::send(HttpRequest* request) {
  if (!request) return;
  if (!m_worker) {
    m_worker = std::make_unique<Worker>();
    m_worker->multi.reset(curl_multi_init());
    m_worker->owner = this;
    m_worker->delivery = m_delivery;
    m_worker->completions = m_completions;
    m_worker->thread = std::thread([w = m_worker.get()] { w->run(); });
  }
  Job job;
  job.id = m_nextId++;
  job.tag = request->getTag();
  job.url = request->getUrl();
  job.headers = request->getHeaders();
  job.connectTimeout = m_connectTimeout;
  job.readTimeout = m_readTimeout;
  job.deadline = request->getDeadline();
  job.maxBodyBytes = request->getMaxBodyBytes();
  job.parallel = request->isParallel();
  m_delivery->inFlight.emplace(job.id, RefPtr<HttpRequest>(request));
  {
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    m_worker->queue.push_back(std::move(job));
  }
  m_worker->wake.notify_one();
  m_worker->interrupt();  // a worker waiting on its transfers takes the new job in at once
}

void HttpClient::cancel(const std::string& tag) {
  auto& inFlight = m_delivery->inFlight;
  for (auto it = inFlight.begin(); it != inFlight.end();) {
    it = it->second->getTag() == tag ? inFlight.erase(it) : std::next(it);
  }
  if (!m_worker) return;
  std::lock_guard<std::mutex> lock(m_worker->mutex);
  std::erase_if(m_worker->queue, [&](const Job& job) { return job.tag == tag; });
  bool running = false;
  for (const auto& [id, runningTag] : m_worker->runningTags) {
    if (runningTag != tag) continue;
    m_worker->aborted.insert(id);
    running = true;
  }
  if (running) m_worker->interrupt();
}

bool HttpClient::hasPendingWork() const {
  return !m_delivery->inFlight.empty();
}

void HttpClient::shutdown() {
  if (m_worker) {
    {
      std::lock_guard<std::mutex> lock(m_worker->mutex);
      m_worker->stopping = true;
      m_worker->queue.clear();
    }
    m_worker->wake.notify_one();
    m_worker->interrupt();
    m_worker->thread.join();
    m_worker.reset();
  }
  // A fresh delivery table: completions already posted find theirs expired and are dropped.
  m_delivery = std::make_shared<Delivery>();
}

void HttpClient::deliver(uint64_t id, bool completed, long status, std::vector<char> body,
                         std::string error) {
  auto& inFlight = m_delivery->inFlight;
  auto it = inFlight.find(id);
  if (it == inFlight.end()) return;  // cancelled meanwhile
  RefPtr<HttpRequest> request = it->second;
  inFlight.erase(it);
  HttpResponse response(request, completed, status, std::move(body), std::move(error));
  if (request->getResponseCallback()) request->getResponseCallback()(this, &response);
}

}  // namespace kv
