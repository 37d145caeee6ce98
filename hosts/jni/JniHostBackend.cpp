/*
 * Runs a host call in stages: check the signature, get an environment for the thread, resolve the
 * class and method, make the Java strings, call, and read the answer. A failure at any stage ends
 * in a HostCallResult without an answer, and a Java exception met on the way is cleared rather
 * than left pending. ScopedEnv and the LocalRef owners tie attachment and references to scope, so
 * early returns need no cleanup. The class reference is shared between threads under a mutex. The
 * VM stored by setJavaVM is separate from the one each backend holds.
 */
#include "hosts/jni/JniHostBackend.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "hosts/jni/JniText.h"

namespace kvjni {

namespace {

constexpr const char* kStringType = "Ljava/lang/String;";

std::atomic<JavaVM*> g_vm{nullptr};

// Unsupported also covers a signature with no closing parenthesis, so callStatic has one value to
// refuse.
enum class ReturnKind { Void, Boolean, String, Unsupported };

ReturnKind returnKindOf(const std::string& signature) {
  const size_t close = signature.find(')');
  if (close == std::string::npos) return ReturnKind::Unsupported;
  // The return type is whatever follows the parenthesis: "()Z" leaves "Z", which is Boolean.
  const std::string ret = signature.substr(close + 1);
  if (ret == "V") return ReturnKind::Void;
  if (ret == "Z") return ReturnKind::Boolean;
  if (ret == kStringType) return ReturnKind::String;
  return ReturnKind::Unsupported;
}

// Every parameter must be a String; returns their count, or -1 for any other parameter list.
int stringParameterCount(const std::string& signature) {
  if (signature.empty() || signature[0] != '(') return -1;
  const size_t close = signature.find(')');
  if (close == std::string::npos) return -1;
  const std::string params = signature.substr(1, close - 1);
  const std::string type = kStringType;
  // The descriptor is 18 characters long, so a 36-character list can be two Strings, while "(I)V"
  // leaves 1 and is refused. "()V" leaves 0 and counts as no parameters.
  if (params.size() % type.size() != 0) return -1;
  for (size_t i = 0; i < params.size(); i += type.size()) {
    if (params.compare(i, type.size(), type) != 0) return -1;
  }
  return static_cast<int>(params.size() / type.size());
}

// A Java exception must not stay pending across later JNI calls.
bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

// A thread that is already attached only borrows its environment. If the VM is null or attaching
// fails, get() stays null, so callers must check it.
ScopedEnv::ScopedEnv(JavaVM* vm) : m_vm(vm) {
  if (!vm) return;
  void* env = nullptr;
  const jint state = vm->GetEnv(&env, kJniVersion);
  if (state == JNI_OK) {
    m_env = static_cast<JNIEnv*>(env);
  } else if (state == JNI_EDETACHED) {
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&m_env), nullptr) == JNI_OK) {
      m_attached = true;
    } else {
      m_env = nullptr;
      kv::log("jni: cannot attach the thread");
    }
  }
}

ScopedEnv::~ScopedEnv() {
  // Undoes only an attachment made here. A nested ScopedEnv finds the thread attached and leaves
  // the detaching to the outer one.
  if (m_attached) m_vm->DetachCurrentThread();
}

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
  const std::u16string utf16 = utf8ToUtf16(utf8);
  static_assert(sizeof(jchar) == sizeof(char16_t));
  // NewString takes UTF-16 with a length, so NUL and characters outside the BMP pass unchanged;
  // NewStringUTF would expect Java's modified UTF-8. A null result leaves an exception pending for
  // the caller to clear.
  return env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                        static_cast<jsize>(utf16.size()));
}

std::string fromJavaString(JNIEnv* env, jstring text) {
  if (!text) return {};
  const jsize length = env->GetStringLength(text);
  // These characters need not end in NUL, which is why the length is fetched separately.
  const jchar* chars = env->GetStringChars(text, nullptr);
  if (!chars) {
    clearException(env);
    return {};
  }
  std::string out = utf16ToUtf8(reinterpret_cast<const char16_t*>(chars), length);
  env->ReleaseStringChars(text, chars);
  return out;
}

JniHostBackend::JniHostBackend(JavaVM* vm, std::string className)
    : m_vm(vm), m_className(std::move(className)) {
  // Looked up here, on the thread that made the backend (the one the VM loaded the library on):
  // a thread attached later may see only the system's classes.
  ScopedEnv scoped(m_vm);
  if (JNIEnv* env = scoped.get()) hostClass(env);
}

jclass JniHostBackend::hostClass(JNIEnv* env) {
  // Held through the lookup so that two first callers cannot both fill m_class. A failed lookup is
  // not remembered, so the next call tries again.
  std::lock_guard<std::mutex> lock(m_classMutex);
  if (m_class) return static_cast<jclass>(m_class.get());
  LocalRef<jclass> found(env, env->FindClass(m_className.c_str()));
  if (!found) {
    clearException(env);
    kv::log("jni: class %s not found", m_className.c_str());
    return nullptr;
  }
  // The local reference ends with this function; the global one stays valid on other threads. The
  // returned jclass belongs to m_class and must not be deleted by the caller.
  m_class = GlobalRef(m_vm, env, found.get());
  return static_cast<jclass>(m_class.get());
}

JavaVM* JniHostBackend::getJavaVM() {
  return g_vm.load();
}

void JniHostBackend::setJavaVM(JavaVM* vm) {
  g_vm.store(vm);
}

HostCallResult JniHostBackend::callStatic(const std::string& name, const std::string& signature,
                                          const std::vector<std::string>& args) {
  HostCallResult result;
  const ReturnKind kind = returnKindOf(signature);
  const int paramCount = stringParameterCount(signature);
  // A refused parameter list gives -1, which matches no argument count, so this comparison catches
  // it too.
  if (kind == ReturnKind::Unsupported || paramCount != static_cast<int>(args.size())) {
    kv::log("jni: unsupported call %s %s with %zu texts", name.c_str(), signature.c_str(),
            args.size());
    return result;
  }
  // Declared before the string owners so that it is destroyed after them: their local references
  // must be deleted while the thread is still attached.
  ScopedEnv scoped(m_vm);
  JNIEnv* env = scoped.get();
  if (!env) return result;

  jclass cls = hostClass(env);
  if (!cls) return result;
  jmethodID method = env->GetStaticMethodID(cls, name.c_str(), signature.c_str());
  if (!method) {
    // A failed GetStaticMethodID leaves an exception pending in the VM.
    clearException(env);
    return result;
  }

  std::vector<jvalue> values(args.size());
  std::vector<LocalRef<jstring>> strings;
  strings.reserve(args.size());
  bool argumentsMade = true;
  for (size_t i = 0; i < args.size(); ++i) {
    strings.emplace_back(env, newJavaString(env, args[i]));
    if (!strings.back()) {
      argumentsMade = false;
      break;
    }
    // The jvalue only borrows the reference; the entry in strings keeps it alive through the call.
    values[i].l = strings.back().get();
  }

  if (argumentsMade) {
    result.found = true;
    switch (kind) {
      case ReturnKind::Void:
        env->CallStaticVoidMethodA(cls, method, values.data());
        break;
      case ReturnKind::Boolean:
        result.flag = env->CallStaticBooleanMethodA(cls, method, values.data()) == JNI_TRUE;
        break;
      case ReturnKind::String: {
        LocalRef<jstring> text(
            env, static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values.data())));
        // With an exception pending the string functions must not be called, so the text is read
        // only after a normal return.
        if (!env->ExceptionCheck()) result.text = fromJavaString(env, text.get());
        break;
      }
      case ReturnKind::Unsupported:
        break;
    }
    // A host method that throws gave no answer: the caller falls back as for a missing method.
    if (clearException(env)) {
      kv::log("jni: host method %s threw", name.c_str());
      result = HostCallResult{};
    }
  } else {
    clearException(env);
    kv::log("jni: cannot make the texts for %s", name.c_str());
  }

  return result;
}

}  // namespace kvjni
