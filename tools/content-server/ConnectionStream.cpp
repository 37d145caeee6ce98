/*
 * Moves bytes between a socket and the HTTP library while copying the start of the input into a
 * separate head buffer. Reads are served from a small buffer that is refilled when used up, and
 * both directions go through waitFor(), which gives up on a timeout or when the server stops. The
 * descriptor is not closed here; that is left to the code that created the stream.
 */
#include "tools/content-server/ConnectionStream.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kvserver {

namespace {

// A peer that sends or takes nothing for this long is given up.
constexpr auto kIoTimeout = std::chrono::seconds(10);
// Waits are cut into slices so that stopping the server never waits for a slow peer.
constexpr int kWaitSliceMs = 50;
// A request head larger than this is not recorded further (httplib limits it anyway).
constexpr size_t kMaxHeadBytes = 64 * 1024;

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  }
  // Another address family yields an empty address and leaves `port` as the caller set it.
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, const std::atomic<bool>& stopping)
    : m_fd(fd), m_stopping(stopping) {}

bool ConnectionStream::waitFor(short events) const {
  const auto deadline = std::chrono::steady_clock::now() + kIoTimeout;
  while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
    pollfd p{m_fd, events, 0};
    const int n = ::poll(&p, 1, kWaitSliceMs);
    // Hang-up and error count as ready, so the following recv or send reports the real outcome at
    // once instead of waiting out the timeout.
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    // An interrupted poll is tried again; the deadline is fixed at the start, so interruptions
    // don't extend the wait.
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

bool ConnectionStream::is_readable() const {
  // Buffered bytes are checked first: the socket may be silent while data already received is
  // still unread.
  return !m_dropped && (m_bufferPos < m_bufferEnd || waitFor(POLLIN));
}

bool ConnectionStream::is_writable() const {
  return !m_dropped && waitFor(POLLOUT);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (m_dropped) return -1;
  if (m_bufferPos == m_bufferEnd) {
    if (!waitFor(POLLIN)) return -1;
    const ssize_t n = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
    // Zero means the peer closed and negative an error; the positions stay equal, so the buffer
    // still counts as empty.
    if (n <= 0) return n;
    m_bufferPos = 0;
    m_bufferEnd = static_cast<size_t>(n);
    if (!m_headComplete && m_head.size() < kMaxHeadBytes) {
      m_head.append(m_buffer, m_bufferEnd);
      // The whole head is searched, not just the new bytes, because the blank line may be split
      // between two receives.
      const size_t end = m_head.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Keeps the line end of the last header and cuts the blank line and any body bytes behind
        // it.
        m_head.resize(end + 2);
        m_headComplete = true;
      }
    }
  }
  const size_t n = std::min(size, m_bufferEnd - m_bufferPos);
  std::memcpy(ptr, m_buffer + m_bufferPos, n);
  m_bufferPos += n;
  return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (m_dropped || !waitFor(POLLOUT)) return -1;
  // May send fewer bytes than asked and returns that count. The flag turns a write to a closed
  // peer into an error instead of a SIGPIPE that would end the process.
  return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

void ConnectionStream::drop() {
  if (m_dropped) return;
  m_dropped = true;
  // Reset rather than a polite close: the peer sees the connection vanish without an answer.
  linger hard{1, 0};
  setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::shutdown(m_fd, SHUT_RDWR);
}

}  // namespace kvserver
