// Test version of the Java host helper class: answers the host methods from a table the test
// fills, records every call as "METHOD<TAB>ARG...", and fires the native callbacks from threads
// of its own, the way a phone's host may.
package com.kelvoria.host;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

public final class HostHelper {
  static {
    System.loadLibrary("kelvoria_jni");
  }

  private static final Map<String, String> answers = new HashMap<>();
  private static final List<String> calls = new ArrayList<>();

  public static native void nativeCallbackPhoto(String path);
  public static native void nativeCallbackTerms();
  public static native void nativeCallbackMyDialog(String text);
  public static native void nativeCallbackFacebook(String text);
  public static native void nativeCallbackGcm(String text);

  private static synchronized void record(String... parts) {
    calls.add(String.join("\t", parts));
  }

  private static synchronized String answer(String method) {
    String value = answers.get(method);
    return value == null ? "" : value;
  }

  // ---- host methods
  public static String getGlobalVal(String arg) { record("getGlobalVal", arg); return answer("getGlobalVal"); }
  public static String getRootPath(String arg) { record("getRootPath", arg); return answer("getRootPath"); }
  public static String getPushID(String arg) { record("getPushID", arg); return answer("getPushID"); }
  public static String getDefaultFace(String arg) { record("getDefaultFace", arg); return answer("getDefaultFace"); }
  // A host that stores the package archive itself: with "androidObbFrom" set, it copies that
  // file to the path it is handed, as a phone host stores what it downloaded.
  public static boolean androidObb(String url, String path) throws java.io.IOException {
    record("androidObb", url, path);
    String from = answer("androidObbFrom");
    if (!from.isEmpty()) {
      java.nio.file.Files.copy(java.nio.file.Paths.get(from), java.nio.file.Paths.get(path),
          java.nio.file.StandardCopyOption.REPLACE_EXISTING);
    }
    return answer("androidObb").equals("true");
  }
  public static void showToast(String text) { record("showToast", text); }
  public static void native_order(String command) { record("native_order", command); }
  public static void shotPhoto(String faceNo, String extra) { record("shotPhoto", faceNo, extra); }
  public static void getAlbumPhoto(String faceNo, String extra) { record("getAlbumPhoto", faceNo, extra); }
  public static void loadDefaultFace(String faceNo, String extra) { record("loadDefaultFace", faceNo, extra); }
  public static void showTerms() { record("showTerms"); }

  // ---- test controls
  public static synchronized void setAnswer(String method, String value) { answers.put(method, value); }
  public static synchronized void reset() { answers.clear(); calls.clear(); }
  public static synchronized String takeCalls() {
    String all = String.join("\n", calls);
    calls.clear();
    return all;
  }
  // The code points of a text as hex, so the test sees exactly what arrived on this side.
  public static String codePoints(String text) {
    StringBuilder out = new StringBuilder();
    text.codePoints().forEach(cp -> {
      if (out.length() > 0) out.append(' ');
      out.append(Integer.toHexString(cp));
    });
    return out.toString();
  }
  public static String echo(String text) { return text; }
  // Korean, an emoji outside the BMP and a NUL, written on this side.
  public static String javaText() { return "\uB2C9\uB124\uC784 \uD83D\uDE00\u0000end"; }
  public static String boom(String text) { throw new IllegalStateException("boom " + text); }

  // Calls one native callback from a new thread and waits for that thread to end.
  public static void fireOnThread(String callback, String text) throws InterruptedException {
    Thread thread = new Thread(() -> {
      switch (callback) {
        case "photo": nativeCallbackPhoto(text); break;
        case "terms": nativeCallbackTerms(); break;
        case "dialog": nativeCallbackMyDialog(text); break;
        case "facebook": nativeCallbackFacebook(text); break;
        case "gcm": nativeCallbackGcm(text); break;
        default: break;
      }
    }, "host-callback");
    thread.start();
    thread.join();
  }
}
