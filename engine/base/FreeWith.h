// FreeWith<fn>: the deleter of a unique_ptr that owns an object of a C library freed by `fn`,
//   using EasyHandle = std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>>;
// so that every path out of a scope frees what it made, without a deleter type per library call.
#pragma once

namespace kv {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};

}  // namespace kv
