// The native side of com.kelvoria.host.KelvoriaRenderer: the host's GL surface, frame loop,
// life cycle and input. Every call comes on the host's GL thread, the engine's main thread.
// Java arguments are checked here (null arrays, arrays of different lengths) before they reach
// the engine; the engine-side rules live in HostRenderer.
#include <jni.h>

#include <vector>

#include "engine/base/Log.h"
#include "hosts/jni/HostRenderer.h"
#include "hosts/jni/JniFrameRequest.h"
#include "hosts/jni/JniHostBackend.h"

namespace {

// One per process, like the application it launches.
kvjni::HostRenderer& hostRenderer() {
  // Built by whichever entry point runs first. Later calls get the same object, so folders and
  // fonts set before nativeInit are held by the renderer that nativeInit starts.
  static kvjni::HostRenderer renderer;
  return renderer;
}

// A touch event's fingers from the three parallel Java arrays; false (logged) when they do not
// describe one finger per index.
bool readFingers(JNIEnv* env, const char* call, jintArray ids, jfloatArray xs, jfloatArray ys,
                 std::vector<int>& outIds, std::vector<kv::Vec2>& outPoints) {
  // This test comes first because GetArrayLength may not be given a null array.
  if (!ids || !xs || !ys) {
    kv::log("%s: null array, ignored", call);
    return false;
  }
  jsize count = env->GetArrayLength(ids);
  // One count serves all three copies below, so the lengths must match: two ids with one x would
  // ask for an element that does not exist.
  if (env->GetArrayLength(xs) != count || env->GetArrayLength(ys) != count) {
    kv::log("%s: arrays of different lengths, ignored", call);
    return false;
  }
  const auto n = static_cast<size_t>(count);
  // JNI copies into jint and jfloat buffers; the ids are then converted to the int list the
  // renderer takes. Empty arrays are accepted and give two empty lists.
  std::vector<jint> idValues(n);
  std::vector<jfloat> xValues(n), yValues(n);
  env->GetIntArrayRegion(ids, 0, count, idValues.data());
  env->GetFloatArrayRegion(xs, 0, count, xValues.data());
  env->GetFloatArrayRegion(ys, 0, count, yValues.data());
  // The output lists are replaced, not extended, and on a false return they are left untouched.
  outIds.assign(idValues.begin(), idValues.end());
  outPoints.clear();
  for (size_t i = 0; i < n; ++i)
    outPoints.push_back({xValues[i], yValues[i]});
  return true;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeSetAssetRoot(JNIEnv* env,
                                                                                  jclass,
                                                                                  jstring dir) {
  // A null folder is passed on as an empty string; the call is not dropped.
  hostRenderer().setAssetRoot(dir ? kvjni::fromJavaString(env, dir) : std::string());
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeSetWritablePath(JNIEnv* env,
                                                                                     jclass,
                                                                                     jstring dir) {
  hostRenderer().setWritablePath(dir ? kvjni::fromJavaString(env, dir) : std::string());
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeSetFontFiles(
    JNIEnv* env, jclass, jobjectArray paths) {
  std::vector<std::string> files;
  // A null array counts as no files, so the renderer then receives an empty list.
  const jsize count = paths ? env->GetArrayLength(paths) : 0;
  for (jsize i = 0; i < count; ++i) {
    auto path = static_cast<jstring>(env->GetObjectArrayElement(paths, i));
    if (path) {
      std::string file = kvjni::fromJavaString(env, path);
      if (!file.empty()) files.push_back(std::move(file));
      // Each element read makes a new local reference. Freeing it inside the loop keeps a long
      // list from filling the local reference table before this call returns.
      env->DeleteLocalRef(path);
    }
  }
  hostRenderer().setFontFiles(files);
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeInit(JNIEnv* env, jclass,
                                                                          jint width, jint height) {
  // The result is ignored on purpose: without the Java method the surface still starts, and the
  // missing callback is only logged. Repeated calls reuse the first lookup, so a new surface does
  // not search again.
  kvjni::rememberFrameRequestTarget(env);
  hostRenderer().surfaceCreated(width, height);
}

JNIEXPORT jboolean JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeRender(JNIEnv*, jclass) {
  return hostRenderer().renderFrame() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeAdvance(JNIEnv*, jclass) {
  return hostRenderer().advance() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jdouble JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeSecondsUntilWork(JNIEnv*,
                                                                                         jclass) {
  return hostRenderer().secondsUntilWork();
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeOnPause(JNIEnv*, jclass) {
  hostRenderer().pause();
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeOnResume(JNIEnv*, jclass) {
  hostRenderer().resume();
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeTouchesBegin(JNIEnv*, jclass,
                                                                                  jint id, jfloat x,
                                                                                  jfloat y) {
  // A finger going down comes alone, as does one going up; moves and cancels bring arrays that
  // must be checked first.
  hostRenderer().touchBegan(id, {x, y});
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeTouchesMove(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
  std::vector<int> fingerIds;
  std::vector<kv::Vec2> points;
  // A rejected event is dropped whole, so the renderer never gets ids without their points.
  if (readFingers(env, "nativeTouchesMove", ids, xs, ys, fingerIds, points))
    hostRenderer().touchesMoved(fingerIds, points);
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeTouchesEnd(JNIEnv*, jclass,
                                                                                jint id, jfloat x,
                                                                                jfloat y) {
  hostRenderer().touchEnded(id, {x, y});
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeTouchesCancel(
    JNIEnv* env, jclass, jintArray ids, jfloatArray xs, jfloatArray ys) {
  std::vector<int> fingerIds;
  std::vector<kv::Vec2> points;
  // Ids and points share their index: the finger fingerIds[1] was last at points[1].
  if (readFingers(env, "nativeTouchesCancel", ids, xs, ys, fingerIds, points))
    hostRenderer().touchesCancelled(fingerIds, points);
}

JNIEXPORT jboolean JNICALL Java_com_kelvoria_host_KelvoriaRenderer_nativeKeyDown(JNIEnv*, jclass,
                                                                                 jint keyCode) {
  return hostRenderer().keyDown(keyCode) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
