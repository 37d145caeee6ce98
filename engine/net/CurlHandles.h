// What the engine's two libcurl users (HttpClient, FileDownload) share: owners of libcurl's
// handles, so that every path out of a transfer frees what it made, and libcurl's one global
// set-up. Included by their sources only: no header of the engine exposes libcurl.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "engine/base/FreeWith.h"

namespace kv {

using CurlEasy = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>>;
using CurlHeaderList = std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>>;

// libcurl's global set-up is not thread-safe itself: it runs once, before the first handle.
inline void initCurlOnce() {
  static std::once_flag ready;
  std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace kv
