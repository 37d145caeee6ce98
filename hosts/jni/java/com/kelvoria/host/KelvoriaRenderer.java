// The native entry points a phone's host calls for its GL surface, the frame loop, the life
// cycle and input. Call every method on the host's GL thread (a GLSurfaceView's renderer and
// queueEvent), which is the engine's main thread. Coordinates are surface pixels, origin
// top-left, as MotionEvent reports them.
package com.kelvoria.host;

public final class KelvoriaRenderer {
  static {
    System.loadLibrary("kelvoria_jni");
  }

  /** android.view.KeyEvent.KEYCODE_BACK */
  public static final int KEYCODE_BACK = 4;

  private KelvoriaRenderer() {}

  private static volatile Runnable frameRequester;

  /**
   * The engine draws on demand. A host that renders only when asked (a GLSurfaceView in
   * RENDERMODE_WHEN_DIRTY) renders when: a touch or key went in, nativeSecondsUntilWork() said 0
   * after a frame, nativeAdvance() said true, or this requester ran. The requester runs on any
   * thread (work arriving from a download or the network); requestRender() is its usual body.
   */
  public static void setFrameRequester(Runnable requester) {
    frameRequester = requester;
  }

  /** Called by the engine, on any thread, when it wants a frame. */
  static void requestFrame() {
    Runnable requester = frameRequester;
    if (requester != null) requester.run();
  }

  /**
   * The folder holding the app's assets (layouts, pictures, shaders, string tables), unpacked by
   * the host. Call before the first nativeInit.
   */
  public static native void nativeSetAssetRoot(String dir);

  /**
   * The app's writable folder (its files directory): downloads, history, saved settings. Call
   * before the first nativeInit.
   */
  public static native void nativeSetWritablePath(String dir);

  /**
   * Font files to draw text with (such as the phone's CJK collection under /system/fonts), tried
   * in order before the asset folder's fonts/. Null or empty entries are skipped. Call before the
   * first nativeInit.
   */
  public static native void nativeSetFontFiles(String[] paths);

  /** The surface's GL context is current: launches the first time, reloads GL objects later. */
  public static native void nativeInit(int width, int height);

  /** Draws one frame; false once the app has ended, when the host should finish. */
  public static native boolean nativeRender();

  /**
   * Seconds until the engine has work again, asked after a frame: 0 render again; more than 0
   * call nativeAdvance() (on the GL thread) after that long; less than 0 wait for input or the
   * frame requester.
   */
  public static native double nativeSecondsUntilWork();

  /**
   * Runs the engine's due timers and posted work without drawing; true when a frame is now
   * wanted (render one), else ask nativeSecondsUntilWork() again.
   */
  public static native boolean nativeAdvance();

  public static native void nativeOnPause();

  public static native void nativeOnResume();

  public static native void nativeTouchesBegin(int id, float x, float y);

  /** Every finger that is down: ids[i] is at (xs[i], ys[i]). */
  public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);

  public static native void nativeTouchesEnd(int id, float x, float y);

  public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);

  /** True when the app took the key (the back key); otherwise the host handles it. */
  public static native boolean nativeKeyDown(int keyCode);
}
