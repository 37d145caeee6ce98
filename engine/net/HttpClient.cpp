#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/FreeWith.h"
#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/scene/Director.h"

namespace kv {

namespace {

// How often the worker looks at its abort flag and the read deadline while a transfer waits.
constexpr int kPollSliceMs = 50;
// A body larger than this is refused: a hostile or broken peer must not fill the memory.
constexpr size_t kMaxBodyBytes = size_t{64} << 20;

using SteadyClock = std::chrono::steady_clock;

// Owners of libcurl's handles: every path out of a transfer frees what it made.
using EasyHandle = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using MultiHandle = std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>>;

// Adds the easy handle to the multi handle for the life of one transfer.
class MultiMembership {
 public:
  MultiMembership(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy) {
    curl_multi_add_handle(m_multi, m_easy);
  }
  ~MultiMembership() { curl_multi_remove_handle(m_multi, m_easy); }
  MultiMembership(const MultiMembership&) = delete;
  MultiMembership& operator=(const MultiMembership&) = delete;

 private:
  CURLM* m_multi;
  CURL* m_easy;
};

struct Job {
  uint64_t id = 0;
  std::string tag;
  std::string url;
  std::vector<std::string> headers;
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds readTimeout{0};
};

struct Outcome {
  bool aborted = false;
  bool completed = false;
  long status = 0;
  std::vector<char> body;
  std::string error;
};

// Per-transfer state the curl callbacks write into (worker thread only).
struct Transfer {
  std::vector<char> body;
  SteadyClock::time_point lastData;
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (t->body.size() + bytes > kMaxBodyBytes) {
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

}  // namespace

// Main-thread side: requests sent and not yet delivered, by id.
struct HttpClient::Delivery {
  std::unordered_map<uint64_t, RefPtr<HttpRequest>> inFlight;
};

// Worker side: the queue and the thread that empties it.
struct HttpClient::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  uint64_t runningId = 0;
  std::string runningTag;
  std::atomic<bool> abortRunning{false};
  std::atomic<bool> stopping{false};
  // Made before the thread starts, so curl_multi_wakeup may be called at any time.
  MultiHandle multi;
  std::thread thread;
  HttpClient* owner = nullptr;
  std::weak_ptr<Delivery> delivery;
  std::shared_ptr<TaskQueue> completions;

  void run();
  Outcome perform(const Job& job);
  void interrupt() {
    if (multi) curl_multi_wakeup(multi.get());
  }
};

void HttpClient::Worker::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping.load() || !queue.empty(); });
      if (stopping) return;
      job = std::move(queue.front());
      queue.pop_front();
      runningId = job.id;
      runningTag = job.tag;
      abortRunning = false;
    }
    Outcome out = perform(job);
    {
      std::lock_guard<std::mutex> lock(mutex);
      runningId = 0;
      runningTag.clear();
    }
    if (out.aborted) continue;
    // The client may be gone by the time the main thread gets to this; the weak handle tells.
    std::weak_ptr<Delivery> target = delivery;
    HttpClient* client = owner;
    completions->post([target, client, id = job.id, out = std::move(out)]() mutable {
      if (target.expired()) return;
      client->deliver(id, out.completed, out.status, std::move(out.body), std::move(out.error));
    });
  }
}

// libcurl drops a header line whose value is empty; its "Name;" form sends "Name:" as it is.
static std::string curlHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || line.find_first_not_of(' ', colon + 1) != std::string::npos)
    return line;
  return line.substr(0, colon) + ";";
}

Outcome HttpClient::Worker::perform(const Job& job) {
  Outcome out;
  // The header list outlives the easy handle that points to it.
  HeaderList headers;
  for (const auto& line : job.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), curlHeaderLine(line).c_str());
    if (!longer) {
      out.error = "cannot build the request headers";
      return out;
    }
    headers.release();  // now part of `longer`
    headers.reset(longer);
  }
  EasyHandle handle(curl_easy_init());
  CURL* easy = handle.get();
  if (!easy) {
    out.error = "cannot create a transfer";
    return out;
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.connectTimeout.count()));
  CURLcode result = CURLE_OK;
  bool readTimedOut = false;
  {
    const MultiMembership member(multi.get(), easy);
    const auto started = SteadyClock::now();
    bool readClockRunning = false;
    int running = 1;
    for (;;) {
      curl_multi_perform(multi.get(), &running);
      if (running == 0) break;
      if (abortRunning || stopping) {
        out.aborted = true;
        break;
      }
      const auto now = SteadyClock::now();
      if (!readClockRunning) {
        // The read clock starts once the request is on its way (also on a reused connection), or
        // at the latest when the connect time-out has passed.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer > 0 || now - started > job.connectTimeout) {
          readClockRunning = true;
          transfer.lastData = now;
        }
      } else if (now - transfer.lastData > job.readTimeout) {
        readTimedOut = true;
        break;
      }
      curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);
    }

    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
  }

  out.body = std::move(transfer.body);
  if (out.aborted) return out;
  if (readTimedOut) {
    out.error = "no data for " + std::to_string(job.readTimeout.count()) + " ms";
  } else if (transfer.tooLarge) {
    out.error = "response larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  } else if (result != CURLE_OK) {
    out.error = errorText[0] ? errorText : curl_easy_strerror(result);
  } else {
    out.completed = true;
  }
  return out;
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
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  m_delivery->inFlight.emplace(job.id, RefPtr<HttpRequest>(request));
  {
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    m_worker->queue.push_back(std::move(job));
  }
  m_worker->wake.notify_one();
}

void HttpClient::cancel(const std::string& tag) {
  auto& inFlight = m_delivery->inFlight;
  for (auto it = inFlight.begin(); it != inFlight.end();) {
    it = it->second->getTag() == tag ? inFlight.erase(it) : std::next(it);
  }
  if (!m_worker) return;
  std::lock_guard<std::mutex> lock(m_worker->mutex);
  std::erase_if(m_worker->queue, [&](const Job& job) { return job.tag == tag; });
  if (m_worker->runningId != 0 && m_worker->runningTag == tag) {
    m_worker->abortRunning = true;
    m_worker->interrupt();
  }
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
