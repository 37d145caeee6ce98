// HostRenderer: what a phone host's surface, frame, life-cycle and input calls do to the engine.
// One per process, driven from the host's GL thread, which is the engine's main thread. Calls
// before the first successful surface creation, and calls with unusable arguments, are logged
// and ignored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/app/AppDelegate.h"
#include "engine/base/Geometry.h"

namespace kv {
class DirectorInput;
class InputSink;
}  // namespace kv

namespace kvjni {

class ExternalGLView;

class HostRenderer {
 public:
  HostRenderer();
  ~HostRenderer();
  HostRenderer(const HostRenderer&) = delete;
  HostRenderer& operator=(const HostRenderer&) = delete;

  // android.view.KeyEvent.KEYCODE_BACK
  static constexpr int kKeycodeBack = 4;
  // Larger than any phone screen; a bigger "size" is a broken host, not a surface.
  static constexpr int kMaxFrameSide = 16384;

  // The folders of a phone's host, handed over before the first surfaceCreated: the read-only
  // asset root (where the host unpacked the app's assets) and the writable folder below which
  // everything the app writes goes, the settings store included. Refused (logged) when empty or
  // once the application has launched, since screens already read from the old ones.
  void setAssetRoot(const std::string& dir);
  void setWritablePath(const std::string& dir);
  // The font files the host hands over (a phone's system fonts, e.g. its CJK collection), tried
  // in this order before the fonts of the asset folder's "fonts/"; refused (logged) once the
  // application has launched. Files that cannot be read are left out (logged) when text is first
  // drawn. Without this call only the asset folder's fonts are used.
  void setFontFiles(const std::vector<std::string>& paths);

  // The host's GL context is current. First time: the host's frame size, the view, the real
  // clock and the application's launch. Later (the host lost its context and made a new one):
  // reload every GL object and post the foreground notification; the running scenes stay.
  void surfaceCreated(int width, int height);
  // One frame, always drawn (the host's buffer needs one). False before the launch and once the
  // engine has ended (the host should then finish its activity).
  bool renderFrame();
  // The engine's timers and posted work without a frame; true when a frame is now wanted (the
  // host then renders). False before the launch.
  bool advance();
  // Seconds until the engine has work after this call: 0 render again, > 0 call advance() after
  // that long, < 0 nothing until input or the engine's frame request.
  double secondsUntilWork() const;
  void pause();
  void resume();

  // Frame pixels, origin top-left. `ids` and `points` have the same length.
  void touchBegan(int id, kv::Vec2 point);
  void touchesMoved(const std::vector<int>& ids, const std::vector<kv::Vec2>& points);
  void touchEnded(int id, kv::Vec2 point);
  void touchesCancelled(const std::vector<int>& ids, const std::vector<kv::Vec2>& points);
  // True when the engine took the key (the back key); otherwise the host handles it.
  bool keyDown(int keyCode);

  bool isLaunched() const { return m_launched; }

 private:
  // Where the input goes once launched (readyFor says so).
  kv::InputSink& input() const;
  bool readyFor(const char* call) const;
  static bool finite(const char* call, kv::Vec2 point);
  static bool allFinite(const char* call, const std::vector<kv::Vec2>& points);

  AppDelegate m_app;
  ExternalGLView* m_view = nullptr;  // owned by the director
  std::unique_ptr<kv::DirectorInput> m_input;
  bool m_launched = false;
};

}  // namespace kvjni
