// ShopDetailScene: one package of the shop list with its icon, texts and preview, and the
// download button. A body or decoration package is downloaded with a progress bar, unpacked into
// the package tree, marked installed (only when it really was) and reported to the server; an
// event package opens the install popup of its app. The screen cannot be left while a download
// runs; a report still waiting when it is left goes out at once. A failed download (again) leaves
// the package as it was. Main thread only; the download's progress and end arrive here through
// ZuHttp.
#pragma once

#include <memory>
#include <string>

#include "core/state/ScreenInstance.h"
#include "core/store/ShopRecords.h"
#include "core/store/ZuStorage.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Button;
class LoadingBar;
class Scene;
class ScrollView;
class Text;
class UILayer;
}  // namespace kv

class ShopDetailScene : public kv::Layer {
 public:
  static constexpr int kPopUpTag = 1000;
  static constexpr float kReportDelay = 0.5f;  // seconds from the end of a download
  static constexpr const char* kReportTimerKey = "downloadFinishImp";
  static constexpr const char* kInstalledMarker = ZuStorage::kInstalledMarker;
  static constexpr const char* kReportAccepted = "1";

  // The live detail screen; null once it has been exited.
  static ShopDetailScene* mImp;
  // The record shown; the screen keeps it alive while it lives.
  static STICKER_ITEM* m_item;

  static kv::RefPtr<kv::Scene> scene(const std::shared_ptr<STICKER_ITEM>& record);
  ~ShopDetailScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void onBackKey() override;

  void onClickDownload(kv::Widget* sender, kv::TouchEventType type);
  void onClickBack(kv::Widget* sender, kv::TouchEventType type);
  void setProgressbar(int bytes, double total);
  // The download has ended; `installed` is false when nothing could be fetched or unpacked.
  void downloadFinish(bool installed);
  void downloadFinishImp(float dt);
  static void download_finish_imp_callback(const char* answer);
  // Sends the download report of the package `code`; its answer reaches the live screen.
  static void sendDownloadReport(const std::string& code);

  // ---- for tests
  bool isDownloading() const { return m_is_downloading; }
  int getPercent() const { return m_percent; }
  int getReceived() const { return m_received; }
  const std::string& getDownloadPath() const { return m_download_path; }
  STICKER_ITEM* getItem() const { return m_record.get(); }
  // The caption of the download button for an event tag; empty for other types.
  static std::string eventCaptionKey(const std::string& type);

 private:
  ShopDetailScene() = default;
  template <class T>
  T* widget(const std::string& name);
  void showInstalledButton(bool touchable);
  void setCaption(const std::string& caption);
  void handleBack();
  // A report still waiting for its timer goes out now (the screen is being left).
  void sendPendingReport();
  void showInstalledCaption();

  std::shared_ptr<STICKER_ITEM> m_record;
  std::string m_download_path;
  bool m_is_downloading = false;
  int m_received = 0;
  int m_percent = 0;
  bool m_left = false;
  bool m_report_pending = false;

  kv::UILayer* m_ui_layer = nullptr;
  kv::Widget* m_panel_top = nullptr;
  kv::Widget* m_panel_content = nullptr;
  kv::ScrollView* m_scrollview = nullptr;
  kv::Widget* m_pb_empty = nullptr;
  kv::Button* m_btn_download = nullptr;
  kv::LoadingBar* m_pb_download = nullptr;
  kv::Text* m_lbl_download = nullptr;

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<ShopDetailScene> m_instance{mImp, this};
};
