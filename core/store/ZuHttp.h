// ZuHttp: the client of the content server. Commands are GET requests on the engine's HTTP
// client with twelve header lines and one percent-encoded parameter; only the latest command is
// answered (request tags), and stopHttp() drops every answer still on its way. Also unpacks
// package archives (extractZip) safely below their target folder.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace kv {
class HttpClient;
class HttpResponse;
}  // namespace kv

class ZuHttp : public kv::Node {
 public:
  // A command's answer callback: the answer text with every CR and LF removed.
  using Callback = void (*)(const char* answer);

  static ZuHttp* getInstance();

  // The header list of the next command.
  void makeHeader(const std::string& code);
  void setRequestHeader(const std::string& name, const std::string& value);
  const std::vector<std::string>& getHeaders() const { return m_headers; }

  void postHttpConnection(const std::string& parameter, Callback callback);
  void sendCMD001(Callback callback, const std::string& parameter);
  void sendCMD004(Callback callback);
  void sendCMD006(Callback callback, const std::string& parameter);
  void sendCMD008(Callback callback);
  void sendCMD202(Callback callback, const std::string& parameter);
  void sendCMD900(Callback callback, const std::string& parameter);
  // Every command answer not yet delivered is dropped from now on.
  void stopHttp();
  const std::string& getCurrentTag() const { return m_tag; }

  void onHttpRequestCompleted(kv::HttpClient* client, kv::HttpResponse* response);

  // Unpacks the zip file `archive` below `target` (no trailing "/"). Entries that would land
  // outside `target` are skipped, broken entries logged and their partial file removed.
  // Always returns 1.
  static int extractZip(const std::string& archive, const std::string& target);

 private:
  ZuHttp() = default;
  std::string makeTag() const;

  std::vector<std::string> m_headers;
  std::string m_tag = "0";
  std::string m_answer;
};
