// Every call into the Android host, the command channel, the registered-callback slots and the
// native callbacks the host calls back. All calls go through one HostBackend; a missing method
// (or no backend at all) does nothing and answers the method's fallback. Host calls are made on
// the main thread; callbacks may arrive on any thread and are handed to the main thread.
#pragma once

#include <functional>
#include <string>

#include "core/bridge/HostBackend.h"

class HostBridge {
 public:
  using TextReceiver = std::function<void(const std::string&)>;
  using TermsReceiver = std::function<void()>;

  // Installs the backend every call goes through (not owned; null removes it).
  static void setBackend(HostBackend* backend);
  static HostBackend* getBackend();

  // ---- calls with a result (fallback in brackets)
  static std::string getGlobalVal();    // JSON value text ("")
  static std::string getRootPath();     // storage root ending with "/" ("")
  static std::string getPushID();       // push registration id ("0")
  static std::string getDefaultFace();  // saved face path or "no" ("")
  // True when the host itself placed the package file at `destPath` (false).
  static bool androidObb(const std::string& url, const std::string& destPath);

  // ---- void calls
  static void showToast(const std::string& message);
  static void native_order(const std::string& command);
  // The receiver takes the photo result slot (before the lookup, so even when the host lacks
  // the method); the host answers later through nativeCallbackPhoto.
  static void shotPhoto(TextReceiver receiver, const std::string& faceNo, const std::string& extra);
  static void getAlbumPhoto(TextReceiver receiver, const std::string& faceNo,
                            const std::string& extra);
  static void loadDefaultFace(TextReceiver receiver, const std::string& faceNo,
                              const std::string& extra);
  static void showTerms(TermsReceiver receiver);

  // The slots nothing in the core fills; hosts may still call their callbacks.
  static void setDialogReceiver(TextReceiver receiver);
  static void setLoginReceiver(TextReceiver receiver);
  static void setPushReceiver(TextReceiver receiver);

  // ---- native callbacks (any thread): each hands the receiver of its slot, with the text, to
  // the main thread; with no receiver the text is dropped.
  static void nativeCallbackPhoto(const std::string& path);
  static void nativeCallbackTerms();
  static void nativeCallbackMyDialog(const std::string& text);
  static void nativeCallbackFacebook(const std::string& text);
  static void nativeCallbackGcm(const std::string& text);

  // Empties every slot (between tests).
  static void clearReceivers();

 private:
  static std::string callText(const char* name, const std::string& arg,
                              const std::string& fallback);
  static void callPhoto(const char* name, TextReceiver receiver, const std::string& faceNo,
                        const std::string& extra);
  static HostCallResult call(const char* name, const char* signature,
                             const std::vector<std::string>& args);
};
