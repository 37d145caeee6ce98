#include "engine/net/FileDownload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/net/CurlHandles.h"

namespace kv {

namespace {

// Where the running transfer's blocks go (the downloading thread only).
struct BlockSink {
  FILE* file = nullptr;
  const std::string* path = nullptr;
  const FileDownload::Progress* progress = nullptr;
  std::string writeError;      // why a block could not be written
  bool stoppedAtBody = false;  // a probe that ended where the body starts, on purpose
};

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

std::string cannotWrite(const std::string& path) {
  return "cannot write " + path + ": " + std::strerror(errno);
}

// The fetch's write callback: writes the block to the file and reports what was written. A short
// write (a full disk) returns less than was handed over, which ends the transfer.
size_t write_data(void* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<BlockSink*>(target);
  const size_t written = std::fwrite(data, size, count, sink->file);
  if (written < count) sink->writeError = cannotWrite(*sink->path);
  if (written > 0 && *sink->progress) (*sink->progress)(written * size);
  return written;
}

// The probe wants no body: refusing the first block ends the transfer there.
size_t stopAtBody(void*, size_t, size_t, void* target) {
  static_cast<BlockSink*>(target)->stoppedAtBody = true;
  return 0;
}

// libcurl asks between its waits (at least once a second) whether to go on.
int onTransferInfo(void* abortFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abortFlag)->load() ? 1 : 0;
}

}  // namespace

struct FileDownload::Handle {
  CurlEasy easy;
  char errorText[CURL_ERROR_SIZE] = {0};
  BlockSink sink;
};

FileDownload::FileDownload(std::string url)
    : m_url(std::move(url)), m_handle(std::make_unique<Handle>()) {
  initCurlOnce();
  m_handle->easy.reset(curl_easy_init());
}

FileDownload::~FileDownload() = default;

void FileDownload::setBlockSizes(size_t receiveBytes, size_t fileBufferBytes) {
  m_receiveBytes = receiveBytes;
  m_fileBufferBytes = fileBufferBytes;
}

FileDownload::Outcome FileDownload::probe() {
  m_announcedLength = -1;
  CURL* e = m_handle->easy.get();
  if (e) {
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, stopAtBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &m_handle->sink);
  }
  Outcome out = perform();
  curl_off_t length = -1;
  if (out.completed &&
      curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    m_announcedLength = length;
  return out;
}

FileDownload::Outcome FileDownload::fetch(const std::string& path, const Progress& progress) {
  CURL* e = m_handle->easy.get();
  if (!e || m_aborted) return perform();  // says why, before the file is touched
  std::unique_ptr<FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
  if (!file) return Outcome{false, 0, cannotWrite(path)};
  if (m_fileBufferBytes > 0) std::setvbuf(file.get(), nullptr, _IOFBF, m_fileBufferBytes);
  BlockSink& sink = m_handle->sink;
  sink.file = file.get();
  sink.path = &path;
  sink.progress = &progress;
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, write_data);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  if (m_receiveBytes > 0)
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(m_receiveBytes));
  Outcome out = perform();
  sink = BlockSink();
  // The file's buffer is written out here: a full disk may show only now.
  const bool closed = std::fclose(file.release()) == 0;
  if (!closed && out.completed) {
    out.completed = false;
    out.error = cannotWrite(path);
  }
  return out;
}

FileDownload::Outcome FileDownload::perform() {
  Outcome out;
  CURL* e = m_handle->easy.get();
  if (!e) {
    out.error = "cannot create a transfer";
    return out;
  }
  if (m_aborted) {
    out.error = "aborted";
    return out;
  }
  m_handle->errorText[0] = '\0';
  m_handle->sink.writeError.clear();
  m_handle->sink.stoppedAtBody = false;
  curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_handle->errorText);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout.count()));
  // A stall: less than one byte a second over the whole limit.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stallLimit.count()));
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &m_aborted);

  const CURLcode result = curl_easy_perform(e);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &out.status);
  long requestBytes = 0;
  curl_easy_getinfo(e, CURLINFO_REQUEST_SIZE, &requestBytes);
  if (m_aborted) {
    out.error = "aborted";
  } else if (!m_handle->sink.writeError.empty()) {
    out.error = m_handle->sink.writeError;
  } else if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && m_handle->sink.stoppedAtBody)) {
    out.completed = true;
  } else if (result == CURLE_OPERATION_TIMEDOUT && requestBytes > 0) {
    // No overall time-out is set: once the request is out, only the stall limit ends it so.
    out.error = "no data for " + std::to_string(m_stallLimit.count()) + " s";
  } else {
    out.error = m_handle->errorText[0] ? m_handle->errorText : curl_easy_strerror(result);
  }
  return out;
}

}  // namespace kv
