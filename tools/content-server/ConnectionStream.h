// One accepted connection of the content server as a cpp-httplib stream. It keeps the bytes that
// arrive until the end of the request head, so the server can log the header lines in the order
// they were sent (the parsed header map sorts them), and it can drop the connection on purpose.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>

namespace kvserver {

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, const std::atomic<bool>& stopping);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_fd; }

  // The raw request head (request line and header lines) as received so far.
  const std::string& head() const { return m_head; }
  // Closes the connection without an answer; every later read or write fails.
  void drop();

 private:
  bool waitFor(short events) const;

  int m_fd;
  const std::atomic<bool>& m_stopping;
  bool m_dropped = false;
  bool m_headComplete = false;
  std::string m_head;
  char m_buffer[4096];
  size_t m_bufferPos = 0;
  size_t m_bufferEnd = 0;
};

}  // namespace kvserver
