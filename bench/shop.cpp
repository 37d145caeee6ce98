// The shop list's cost per frame: draw calls of the list screen with 176 package rows against
// the same screen with 10 rows (a list that fits the view and a little more). Only the rows in
// view should be drawn, so the long list may cost little more than the short one. The rows'
// pictures are not fetched (no server): each row shows its placeholder, the same in both.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "bench/BenchTable.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/headless/HeadlessGLView.h"

namespace {

namespace fs = std::filesystem;

// A catalogue answer of `rows` packages, all on the first tab.
std::string listAnswer(int rows) {
  std::string answer = std::to_string(rows);
  for (int i = 0; i < rows; ++i) {
    const std::string code = "pk_" + std::to_string(i) + ".zip";
    const std::string fields[17] = {code,
                                    "",
                                    "Sub " + code,
                                    "Title " + code,
                                    "body",
                                    "top",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "icons/" + code + ".png",
                                    "previews/" + code + ".png",
                                    "a/" + code,
                                    "0",
                                    "3",
                                    "",
                                    ""};
    for (const std::string& f : fields)
      answer += "|" + f;
  }
  return answer;
}

struct Frame {
  double drawCalls = 0;
  double ms = 0;
};
std::map<int, Frame> g_frames;

void BM_ShopListFrame(benchmark::State& state) {
  const int rows = int(state.range(0));
  kv::setLogToStderr(false);
  kv::Director::destroyInstance();
  kv::FileUtils::getInstance()->setAssetRoot(KELVORIA_SOURCE_DIR "/assets");
  const fs::path root = fs::temp_directory_path() / ("kv_bench_shop_" + std::to_string(::getpid()));
  fs::create_directories(root / "kelvoria" / ".cache");
  ZuGlobalVal::LOCAl_PATH = (root / "kelvoria").string() + "/";
  ZuGlobalVal::HTTP_URL = "http://127.0.0.1:9/";  // nothing listens: the pictures stay away
  auto view = kv::HeadlessGLView::create(640, 1136);
  if (!view) return state.SkipWithError("no headless GL");
  kv::Director* d = kv::Director::getInstance();
  d->setOpenGLView(std::move(view));
  {
    kv::RefPtr<kv::Scene> scene = ShopListScene::scene("");
    d->runWithScene(scene);
    d->mainLoop();
    if (!ShopListScene::mImp) return state.SkipWithError("no shop list");
    ShopListScene::mImp->app_list_init(listAnswer(rows).c_str());
    d->mainLoop();
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
      auto t0 = Clock::now();
      d->drawScene();
      glFinish();
      spent += Clock::now() - t0;
    }
    g_frames[rows] = {
        double(d->getRenderer()->getDrawCallCount()),
        std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations())};
    state.counters["draw_calls"] = g_frames[rows].drawCalls;
  }
  kv::Director::destroyInstance();
  kv::HttpClient::destroyInstance();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ShopListFrame)->Arg(10)->Arg(176)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_frames.count(10) && g_frames.count(176)) {
    const Frame& small = g_frames[10];
    const Frame& large = g_frames[176];
    kvbench::addRow(
        {"shop list with 176 rows: draw calls per frame",
         kvbench::format(large.drawCalls, "draws", 0) + ", " + kvbench::format(large.ms, "ms"),
         kvbench::format(small.drawCalls, "draws", 0) + ", " + kvbench::format(small.ms, "ms") +
             " (10 rows)",
         large.drawCalls / small.drawCalls, kvbench::Goal::AtMost, 1.2});
  }
  kvbench::printRows();
  benchmark::Shutdown();
  return 0;
}
