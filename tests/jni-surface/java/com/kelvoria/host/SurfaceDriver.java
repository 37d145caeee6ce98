// Test driver for the renderer entry points: the calls a phone's GL surface view makes, from
// Java, plus the ways a careless host could misuse them.
package com.kelvoria.host;

public final class SurfaceDriver {
  private SurfaceDriver() {}

  // What a phone's host does before its first surface: hand over its asset and files folders.
  public static void setFolders(String assets, String writable) {
    KelvoriaRenderer.nativeSetAssetRoot(assets);
    KelvoriaRenderer.nativeSetWritablePath(writable);
  }

  // The phone's font files, handed over before the first surface too.
  public static void setFontFiles(String[] paths) { KelvoriaRenderer.nativeSetFontFiles(paths); }

  public static void init(int width, int height) { KelvoriaRenderer.nativeInit(width, height); }

  // Renders `frames` frames; the number of them after which the app was still running.
  public static int render(int frames) {
    int running = 0;
    for (int i = 0; i < frames; ++i)
      if (KelvoriaRenderer.nativeRender()) ++running;
    return running;
  }

  // A host rendering on demand: it counts the engine's frame requests (any thread).
  private static final java.util.concurrent.atomic.AtomicInteger frameRequests =
      new java.util.concurrent.atomic.AtomicInteger();
  public static void countFrameRequests() {
    frameRequests.set(0);
    KelvoriaRenderer.setFrameRequester(frameRequests::incrementAndGet);
  }
  public static int frameRequests() { return frameRequests.get(); }
  public static boolean advance() { return KelvoriaRenderer.nativeAdvance(); }
  // Whole milliseconds, or -1 when only input or a frame request brings work.
  public static int millisUntilWork() {
    double seconds = KelvoriaRenderer.nativeSecondsUntilWork();
    return seconds < 0 ? -1 : (int) Math.round(seconds * 1000);
  }

  public static void pause() { KelvoriaRenderer.nativeOnPause(); }
  public static void resume() { KelvoriaRenderer.nativeOnResume(); }

  public static void begin(int id, float x, float y) { KelvoriaRenderer.nativeTouchesBegin(id, x, y); }
  public static void move(int[] ids, float[] xs, float[] ys) { KelvoriaRenderer.nativeTouchesMove(ids, xs, ys); }
  public static void end(int id, float x, float y) { KelvoriaRenderer.nativeTouchesEnd(id, x, y); }
  public static void cancel(int[] ids, float[] xs, float[] ys) { KelvoriaRenderer.nativeTouchesCancel(ids, xs, ys); }
  public static boolean keyDown(int keyCode) { return KelvoriaRenderer.nativeKeyDown(keyCode); }

  // Every kind of bad argument, each of which must be logged and dropped. Finger 9 is put down
  // first (at a sane place) so that moves and cancels would have something to act on.
  public static void misuse() {
    int[] one = {9};
    float[] at = {10f};
    KelvoriaRenderer.nativeTouchesBegin(9, 10f, 10f);
    KelvoriaRenderer.nativeTouchesMove(null, at, at);
    KelvoriaRenderer.nativeTouchesMove(one, null, at);
    KelvoriaRenderer.nativeTouchesMove(one, at, null);
    KelvoriaRenderer.nativeTouchesMove(one, new float[] {1f, 2f}, at);
    KelvoriaRenderer.nativeTouchesMove(new int[] {9, 10}, at, at);
    KelvoriaRenderer.nativeTouchesMove(one, new float[] {Float.NaN}, at);
    KelvoriaRenderer.nativeTouchesMove(one, at, new float[] {Float.POSITIVE_INFINITY});
    KelvoriaRenderer.nativeTouchesMove(new int[0], new float[0], new float[0]);
    KelvoriaRenderer.nativeTouchesCancel(null, null, null);
    KelvoriaRenderer.nativeTouchesCancel(one, new float[0], at);
    KelvoriaRenderer.nativeTouchesEnd(9, Float.NaN, 10f);
    KelvoriaRenderer.nativeTouchesBegin(11, Float.NEGATIVE_INFINITY, 0f);
    KelvoriaRenderer.nativeInit(0, 0);
    KelvoriaRenderer.nativeInit(-480, 960);
    KelvoriaRenderer.nativeInit(480, Integer.MAX_VALUE);
    KelvoriaRenderer.nativeKeyDown(Integer.MIN_VALUE);
    KelvoriaRenderer.nativeSetAssetRoot(null);
    KelvoriaRenderer.nativeSetWritablePath("");
    KelvoriaRenderer.nativeSetFontFiles(null);
  }
}
