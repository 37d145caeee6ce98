/*
 * Turns typed calls into a method name, a JNI signature and string arguments for the installed
 * backend, and brings the host's later answers back as tasks on the main thread. Calls with a
 * result return at once through call(). Photo and terms requests first store a receiver and then
 * call; the matching nativeCallback function posts a task that looks up the receiver when it runs.
 * A delivery leaves the slot filled, so further callbacks reach the same receiver until it is
 * replaced or cleared.
 */
#include "core/bridge/HostBridge.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

// A Java method is found by name and descriptor together, so these must match the host's
// declarations exactly: parameters in parentheses, then the return type, Z for boolean, V for
// void.
constexpr const char* kTextToText = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kTwoTextsToBool = "(Ljava/lang/String;Ljava/lang/String;)Z";
constexpr const char* kTextToVoid = "(Ljava/lang/String;)V";
constexpr const char* kTwoTextsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kNoArgsToVoid = "()V";

HostBackend* g_backend = nullptr;

// One slot each, process-wide. Written by registrations on the main thread and read only by
// tasks that the native callbacks post to the main thread, so no lock is needed.
HostBridge::TextReceiver g_photoReceiver;
HostBridge::TermsReceiver g_termsReceiver;
HostBridge::TextReceiver g_dialogReceiver;
HostBridge::TextReceiver g_loginReceiver;
HostBridge::TextReceiver g_pushReceiver;

// Captures the text by value, as the caller's string may be gone when the task runs, but keeps
// `callback` as a bare pointer, so pass a string literal. The slot goes by address: the receiver
// is looked up inside the task, and one registered before the task runs gets the text.
void deliverText(const char* callback, HostBridge::TextReceiver* slot, const std::string& text) {
  kv::Director::getInstance()->post([callback, slot, text] {
    // A copy, so that a receiver that registers again replaces the slot, not itself mid-call.
    if (HostBridge::TextReceiver receiver = *slot) {
      receiver(text);
    } else {
      kv::log("%s: no receiver, dropped", callback);
    }
  });
}

}  // namespace

void HostBridge::setBackend(HostBackend* backend) {
  g_backend = backend;
}

HostBackend* HostBridge::getBackend() {
  return g_backend;
}

HostCallResult HostBridge::call(const char* name, const char* signature,
                                const std::vector<std::string>& args) {
  HostCallResult result;
  if (g_backend) result = g_backend->callStatic(name, signature, args);
  if (!result.found) kv::log("host method not found: %s %s", name, signature);
  return result;
}

std::string HostBridge::callText(const char* name, const std::string& arg,
                                 const std::string& fallback) {
  HostCallResult result = call(name, kTextToText, {arg});
  // The fallback stands in for a missing method, not for an empty answer: getPushID gives "0"
  // without the host method, but "" when the host returns an empty text.
  return result.found ? std::move(result.text) : fallback;
}

std::string HostBridge::getGlobalVal() {
  return callText("getGlobalVal", "", "");
}

std::string HostBridge::getRootPath() {
  return callText("getRootPath", "", "");
}

std::string HostBridge::getPushID() {
  return callText("getPushID", "", "0");
}

std::string HostBridge::getDefaultFace() {
  return callText("getDefaultFace", "", "");
}

bool HostBridge::androidObb(const std::string& url, const std::string& destPath) {
  const HostCallResult result = call("androidObb", kTwoTextsToBool, {url, destPath});
  return result.found && result.flag;
}

void HostBridge::showToast(const std::string& message) {
  call("showToast", kTextToVoid, {message});
}

void HostBridge::native_order(const std::string& command) {
  call("native_order", kTextToVoid, {command});
}

void HostBridge::callPhoto(const char* name, TextReceiver receiver, const std::string& faceNo,
                           const std::string& extra) {
  // The three photo requests share this slot: after shotPhoto and then getAlbumPhoto, answers
  // still to be delivered go to the receiver given to getAlbumPhoto.
  g_photoReceiver = std::move(receiver);
  call(name, kTwoTextsToVoid, {faceNo, extra});
}

void HostBridge::shotPhoto(TextReceiver receiver, const std::string& faceNo,
                           const std::string& extra) {
  callPhoto("shotPhoto", std::move(receiver), faceNo, extra);
}

void HostBridge::getAlbumPhoto(TextReceiver receiver, const std::string& faceNo,
                               const std::string& extra) {
  callPhoto("getAlbumPhoto", std::move(receiver), faceNo, extra);
}

void HostBridge::loadDefaultFace(TextReceiver receiver, const std::string& faceNo,
                                 const std::string& extra) {
  callPhoto("loadDefaultFace", std::move(receiver), faceNo, extra);
}

void HostBridge::showTerms(TermsReceiver receiver) {
  g_termsReceiver = std::move(receiver);
  call("showTerms", kNoArgsToVoid, {});
}

void HostBridge::setDialogReceiver(TextReceiver receiver) {
  g_dialogReceiver = std::move(receiver);
}

void HostBridge::setLoginReceiver(TextReceiver receiver) {
  g_loginReceiver = std::move(receiver);
}

void HostBridge::setPushReceiver(TextReceiver receiver) {
  g_pushReceiver = std::move(receiver);
}

void HostBridge::nativeCallbackPhoto(const std::string& path) {
  deliverText("nativeCallbackPhoto", &g_photoReceiver, path);
}

void HostBridge::nativeCallbackTerms() {
  // The receiver starts the start-up request, which belongs on the main thread.
  kv::Director::getInstance()->post([] {
    // A TermsReceiver takes no text, so deliverText cannot carry it. The local copy keeps the
    // running function alive if it calls showTerms again.
    if (HostBridge::TermsReceiver receiver = g_termsReceiver) {
      receiver();
    } else {
      kv::log("nativeCallbackTerms: no receiver, dropped");
    }
  });
}

void HostBridge::nativeCallbackMyDialog(const std::string& text) {
  deliverText("nativeCallbackMyDialog", &g_dialogReceiver, text);
}

void HostBridge::nativeCallbackFacebook(const std::string& text) {
  deliverText("nativeCallbackFacebook", &g_loginReceiver, text);
}

void HostBridge::nativeCallbackGcm(const std::string& text) {
  deliverText("nativeCallbackGcm", &g_pushReceiver, text);
}

void HostBridge::clearReceivers() {
  // Tasks already posted still run afterwards; they find an empty slot and log the drop. Call this
  // on the main thread, where the slots are read.
  g_photoReceiver = nullptr;
  g_termsReceiver = nullptr;
  g_dialogReceiver = nullptr;
  g_loginReceiver = nullptr;
  g_pushReceiver = nullptr;
}
