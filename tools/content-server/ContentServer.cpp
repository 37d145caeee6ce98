/*
 * Serves catalogue commands and files over loopback HTTP, one request per connection. The nested
 * server wraps an accepted socket in a ConnectionStream and publishes it through a thread-local
 * pointer, so that the GET handler can reach the raw request head and drop the connection.
 * handle() then logs, applies delay and hold, and picks an error, a command answer or a file.
 * Bodies that a fault reshapes are sent by provider callbacks that run after handle() has
 * returned. The stopping flag, the hold pattern and one condition variable link the request
 * threads to stop(), hold() and release().
 */
#include "tools/content-server/ContentServer.h"

#include <fcntl.h>
#include <fnmatch.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/content-server/ConnectionStream.h"
#include "tools/content-server/RequestLog.h"

namespace kvserver {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kAnswerType = "text/html; charset=UTF-8";
// Chunked bodies go out in pieces of this size.
constexpr size_t kChunkBytes = 4096;
constexpr size_t kFileBlockBytes = 256 * 1024;
// How long start() waits for the listening thread to run.
constexpr auto kStartWait = std::chrono::seconds(5);

// The connection the current handler serves; handlers run on the connection's thread.
thread_local ConnectionStream* t_connection = nullptr;

// Takes what follows the last dot of the whole path and compares it case-sensitively, so
// "/files/a.PNG" gets the octet-stream type, as does a name without a dot.
std::string contentTypeOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "zip") return "application/zip";
  if (ext == "json") return "application/json";
  if (ext == "txt") return "text/plain; charset=UTF-8";
  return "application/octet-stream";
}

// A served path stays inside the catalogue folder: no "..", no empty or "." tricks needed.
bool isSafeRequestPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // Walks the path segment by segment and refuses only a segment that is exactly "..":
  // "/files/../x" fails at its second segment, while "/files/a..b" passes.
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  // A NUL would end the name early once it is handed to open() or stat() as a C string, so the
  // checked path and the opened one would differ.
  return path.find('\\') == std::string::npos && path.find('\0') == std::string::npos;
}

}  // namespace

// cpp-httplib's server with our own connection stream, one request per connection.
class ContentServer::Server : public httplib::Server {
 public:
  explicit Server(ContentServer& owner) : m_owner(owner) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    {
      // The inner scope destroys the stream before the socket is closed below, and the pointer is
      // cleared first, so it never outlives the stream it names.
      ConnectionStream stream(sock, m_owner.m_stopping);
      t_connection = &stream;
      bool closed = false;
      ok = process_request(stream, /*close_connection=*/true, closed, {});
      t_connection = nullptr;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  ContentServer& m_owner;
};

ContentServer::ContentServer(Options options) : m_options(std::move(options)) {}

ContentServer::~ContentServer() {
  stop();
}

std::string ContentServer::baseUrl() const {
  return std::string("http://") + kHost + ":" + std::to_string(m_port);
}

bool ContentServer::start(std::string& error) {
  // A second call while running changes nothing and reports success.
  if (m_server) return true;
  if (!m_catalogue.load(m_options.root, error)) return false;
  if (!m_options.logFile.empty() && !m_log.open(m_options.logFile)) {
    error = "cannot open the request log " + m_options.logFile;
    return false;
  }
  // Cleared before the listening thread exists; a flag left over from an earlier stop() would make
  // handle() drop each new request.
  m_stopping = false;
  m_server = std::make_unique<Server>(*this);
  m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    if (!t_connection) return;
    handle(*t_connection, RequestLog::parseHead(t_connection->head()), request, response);
  });
  if (m_options.port == 0) {
    m_port = m_server->bind_to_any_port(kHost);
  } else {
    // A failed bind becomes -1, so one test below covers both ways of binding.
    m_port = m_server->bind_to_port(kHost, m_options.port) ? m_options.port : -1;
  }
  if (m_port <= 0) {
    error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(m_options.port);
    m_server.reset();
    m_port = 0;
    return false;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // stop() only reaches a server that is already running.
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ContentServer::stop() {
  // Makes stop() harmless before start() and when repeated, which the destructor relies on after
  // an explicit stop().
  if (!m_server) return;
  {
    // The flag is set under the mutex so that a waiter cannot test it, find it false and then miss
    // the notification before it sleeps.
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    m_stopping = true;
  }
  m_pauseWake.notify_all();
  m_server->stop();
  // Waiting requests were woken above, since the listening thread finishes only after its workers
  // do. The server object goes last because that thread still uses it.
  if (m_thread.joinable()) m_thread.join();
  m_server.reset();
}

void ContentServer::pause(long ms) {
  std::unique_lock<std::mutex> lock(m_pauseMutex);
  // release() notifies the same condition variable, so the predicate keeps a delay from ending
  // early on that wake-up.
  m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

void ContentServer::hold(const std::string& pattern) {
  std::lock_guard<std::mutex> lock(m_pauseMutex);
  // There is one pattern at a time: a new one replaces the old.
  m_holdPattern = pattern;
}

void ContentServer::release() {
  {
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    m_holdPattern.clear();
  }
  m_pauseWake.notify_all();
}

void ContentServer::waitWhileHeld(const std::vector<std::string>& keys) {
  std::unique_lock<std::mutex> lock(m_pauseMutex);
  m_pauseWake.wait(lock, [&] {
    if (m_stopping || m_holdPattern.empty()) return true;
    for (const std::string& key : keys) {
      if (!key.empty() && fnmatch(m_holdPattern.c_str(), key.c_str(), 0) == 0) return false;
    }
    return true;
  });
}

void ContentServer::handle(ConnectionStream& connection, const LoggedRequest& head,
                           const httplib::Request& request, httplib::Response& response) {
  // Logged before any fault applies, so delayed, held and dropped requests appear in the log too.
  if (m_log.isOpen()) m_log.write(head);
  const bool isCommand = request.path == m_options.actionPath;
  const std::string command = isCommand ? request.get_header_value("CMD") : "";
  const FaultPlan plan = m_options.faults.planFor({request.path, command});
  if (plan.delayMs > 0) pause(plan.delayMs);
  waitWhileHeld({request.path, command});
  // Tested after both waits, because stop() ends them early and the request must then not be
  // answered.
  if (plan.drop || m_stopping) {
    connection.drop();
    return;
  }

  std::string body;
  std::string contentType = kAnswerType;
  int status = 200;
  if (plan.status != 0) {
    status = plan.status;
    body = "error " + std::to_string(status);
    contentType = "text/plain";
  } else if (isCommand) {
    std::string host = request.get_header_value("Host");
    // Uses the address the client itself used, so a request sent to "localhost:8080" gets links to
    // that host and port.
    const std::string base = host.empty() ? baseUrl() : "http://" + host;
    if (auto answer = m_catalogue.answer(command, request.get_header_value("LANGUAGE"), base)) {
      body = std::move(*answer);
    } else {
      status = 400;
      body = "unknown command";
      contentType = "text/plain";
    }
  } else if (!plan.chunked && !plan.cutAfter && plan.bytesPerSecond == 0 &&
             streamFile(request.path, response)) {
    // streamFile() has already set the status and the provider. Only requests without a body fault
    // come this way; a delay alone does not prevent it.
    return;
  } else {
    // Reached when a fault needs the whole body in memory, or when streamFile() found nothing,
    // which ends in the 404 set here.
    serveFile(request.path, body, contentType, status);
  }

  response.status = status;
  // A cut at or beyond the end is no cut: for a 10-byte body, 4 keeps 4 bytes, while 10 or 50
  // leaves the answer whole.
  const size_t keep = plan.cutAfter ? std::min(*plan.cutAfter, body.size()) : body.size();
  const bool cut = keep < body.size();
  if (!plan.chunked && !cut && plan.bytesPerSecond == 0) {
    response.set_content(body, contentType.c_str());
    return;
  }
  // The providers outlive this call, so they share ownership of the body instead of referring to
  // the local string.
  auto shared = std::make_shared<std::string>(std::move(body));
  if (plan.bytesPerSecond > 0 && !plan.chunked && !cut) {
    // Slices of a fiftieth of the rate, one every 20 ms; below 50 bytes a second, one byte at a
    // time at the rate's pace (a drip).
    const size_t slice = std::max<size_t>(1, static_cast<size_t>(plan.bytesPerSecond) / 50);
    // At 1000 bytes a second the slice is 20 bytes every 20 ms; at 10 it is one byte every 100 ms.
    const long pauseMs = std::max<long>(20, static_cast<long>(1000 * slice / plan.bytesPerSecond));
    response.set_content_provider(
        shared->size(), contentType,
        [this, shared, slice, pauseMs](size_t offset, size_t length, httplib::DataSink& sink) {
          // Returning false ends the transfer, so a slow body does not hold up stop().
          if (m_stopping) return false;
          const size_t n = std::min({length, slice, shared->size() - offset});
          if (!sink.write(shared->data() + offset, n)) return false;
          pause(pauseMs);
          return true;
        });
    return;
  }
  if (plan.chunked) {
    response.set_chunked_content_provider(
        contentType, [shared, keep, cut](size_t offset, httplib::DataSink& sink) {
          if (offset >= keep) {
            if (cut) return false;  // ends without the closing chunk
            sink.done();
            return true;
          }
          const size_t n = std::min(kChunkBytes, keep - offset);
          return sink.write(shared->data() + offset, n);
        });
  } else {
    // The full length is announced, then the connection closes after `keep` bytes.
    response.set_content_provider(
        shared->size(), contentType,
        [shared, keep](size_t offset, size_t length, httplib::DataSink& sink) {
          // Returning false before the announced length is reached makes the library give up the
          // connection, which the client sees as a truncated body.
          if (offset >= keep) return false;
          const size_t n = std::min({length, keep - offset, kChunkBytes});
          return sink.write(shared->data() + offset, n);
        });
  }
}

bool ContentServer::streamFile(const std::string& path, httplib::Response& response) const {
  const std::string& prefix = m_catalogue.filesPath;
  // A false result here, as for a missing file or a folder, leaves the response untouched, so the
  // caller can still build another answer.
  if (path.compare(0, prefix.size(), prefix) != 0 || !isSafeRequestPath(path)) return false;
  const std::string file = m_options.root + "/files/" + path.substr(prefix.size());
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // The descriptor closes with the last copy of the provider.
  auto shared = std::shared_ptr<int>(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  response.status = 200;
  response.set_content_provider(static_cast<size_t>(st.st_size), contentTypeOf(path),
                                [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                  std::vector<char> block(std::min(length, kFileBlockBytes));
                                  // Reads at the offset the library asks for, without a shared
                                  // file position. Zero bytes, as when the file shrank after
                                  // fstat(), ends the transfer like a read error does.
                                  const ssize_t n = ::pread(*shared, block.data(), block.size(),
                                                            static_cast<off_t>(offset));
                                  return n > 0 && sink.write(block.data(), static_cast<size_t>(n));
                                });
  return true;
}

void ContentServer::serveFile(const std::string& path, std::string& body, std::string& contentType,
                              int& status) const {
  // The 404 answer is set first, so each early return below leaves a complete reply; the three
  // values are replaced only once the file has been read.
  status = 404;
  body = "not found";
  contentType = "text/plain";
  const std::string& prefix = m_catalogue.filesPath;
  if (path.compare(0, prefix.size(), prefix) != 0 || !isSafeRequestPath(path)) return;
  const std::string file = m_options.root + "/files/" + path.substr(prefix.size());
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::ostringstream data;
  data << in.rdbuf();
  body = data.str();
  contentType = contentTypeOf(path);
  status = 200;
}

}  // namespace kvserver
