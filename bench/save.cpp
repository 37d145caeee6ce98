// Saving a picture: the editor's save path (read back a render target, encode, write the file)
// beside libpng's default encode of the same read-back pixels written the same way, for a
// photo and for a mostly white picture. Time and file size, as ratios in one run.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/headless/HeadlessGLView.h"

namespace {

namespace fs = std::filesystem;
// The size of the band a saved editor picture shows.
constexpr int kSaveWidth = 800;
constexpr int kSaveHeight = 1195;

// libpng hands over the encoded stream in pieces of varying length; each is appended in arrival
// order to the vector that was registered as the io pointer.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing to flush, since the bytes already sit in memory.
void pngFlush(png_structp) {}

// libpng with every setting at its default: RGB, 8 bits, default level, adaptive filters.
std::vector<uint8_t> libpngDefaultEncode(const kv::Image& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp, like `out`, so that a jump back on a libpng error skips no destructor.
  // It holds one packed RGB row, 800 * 3 = 2400 bytes at the saved width.
  std::vector<uint8_t> row(size_t(image.getWidth()) * 3);
  // With no error handler given, libpng reports a failure by jumping back here. The result is then
  // an empty vector, with no half-written stream in it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, uint32_t(image.getWidth()), uint32_t(image.getHeight()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.getHeight(); ++y) {
    // The source has 4 bytes per pixel and no padding between rows: at width 800, row 2 starts at
    // byte 2 * 800 * 4 = 6400. The fourth byte of each pixel is dropped below.
    const uint8_t* src = image.getData() + size_t(y) * image.getWidth() * 4;
    for (int x = 0; x < image.getWidth(); ++x)
      for (int c = 0; c < 3; ++c)
        row[size_t(x) * 3 + c] = src[x * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The shared set-up of both benchmarks: a director on a headless view, and a temporary folder for
// the files they write.
struct World {
  kv::RefPtr<kv::Scene> scene;
  // Turns true as the last step of the constructor, so a benchmark must test it before using the
  // rest.
  bool ok = false;
  fs::path dir;
  // Built on the first call, which the benchmarks make ahead of their timed loops, and destroyed
  // after main returns.
  static World& get() {
    static World world;
    return world;
  }
  World() {
    kv::setLogToStderr(false);
    kv::FileUtils::getInstance()->setAssetRoot(KELVORIA_SOURCE_DIR "/assets");
    auto view = kv::HeadlessGLView::create(640, 1136);
    if (!view) return;
    kv::Director* director = kv::Director::getInstance();
    director->setOpenGLView(std::move(view));
    scene = kv::Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    // The process id keeps the files of two runs at the same time apart.
    dir = fs::temp_directory_path() / ("kv_bench_save_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ok = true;
  }
  ~World() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The picture drawn into a target of the saved size: the photo stretched over it, or a
  // white page with the photo small in the middle.
  kv::RefPtr<kv::RenderTarget> picture(bool photo) {
    // Returns null when the target or the photo can't be made; callers check for it before timing
    // anything.
    auto target = kv::RenderTarget::create(kSaveWidth, kSaveHeight);
    auto sprite = kv::Sprite::create("demo/photo.jpg");
    if (!target || !sprite) return nullptr;
    const kv::Size s = sprite->getContentSize();
    sprite->setPosition(kSaveWidth / 2.0f, kSaveHeight / 2.0f);
    if (photo) {
      // Each axis gets its own factor, so the photo fills the target whatever its proportions: one
      // 400 wide is scaled by 800 / 400 = 2 across.
      sprite->setScaleX(kSaveWidth / s.width);
      sprite->setScaleY(kSaveHeight / s.height);
    } else {
      sprite->setScale(0.25f);
    }
    kv::Renderer& renderer = *kv::Director::getInstance()->getRenderer();
    // The opaque white clear is the page itself in the white case, where the photo leaves most of
    // it uncovered.
    target->begin(renderer, kv::Color4F(1, 1, 1, 1));
    // The sprite is in no scene, so it is visited by hand, between begin and end, to land in the
    // target.
    sprite->visit(renderer, kv::AffineTransform::identity());
    target->end();
    return target;
  }
};

// Results for main, keyed "photo" or "white"; the text maps add " time" or " size" to that key. A
// later run of the same case overwrites the earlier one.
std::map<std::string, double> g_timeRatio, g_sizeRatio;
std::map<std::string, std::string> g_oursText, g_peerText;

// Argument 1 is the photo, 0 the white page. The picture is drawn once, before the loop, so
// rendering it is not part of the save time.
void BM_SaveVersusLibpngDefault(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  const bool photo = state.range(0) == 1;
  auto target = world.picture(photo);
  if (!target) return state.SkipWithError("no picture");
  const std::string ours = (world.dir / "ours.png").string();
  const std::string peer = (world.dir / "peer.png").string();
  using Clock = std::chrono::steady_clock;
  // The two sides are summed by hand because the library's own time for an iteration covers both,
  // plus the extra read-back.
  Clock::duration oursTime{}, peerTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    // Leaving here, or at any later skip, stores nothing in the maps, so main prints no rows for
    // this case.
    if (!target->saveToFile(ours, false)) return state.SkipWithError("save failed");
    auto t1 = Clock::now();
    // The peer starts from the same read-back pixels (its read-back is not counted).
    kv::Image pixels = target->readImage();
    // The span from t1 to t2 goes into neither sum.
    auto t2 = Clock::now();
    std::vector<uint8_t> bytes = libpngDefaultEncode(pixels);
    if (!kv::Image::writePng(peer, bytes)) return state.SkipWithError("peer failed");
    auto t3 = Clock::now();
    oursTime += t1 - t0;
    peerTime += t3 - t2;
  }
  // The same pixels in both files.
  kv::Image a, b;
  // Compares the files of the last iteration, decoded again. The sizes are tested first, so memcmp
  // can't run past the shorter buffer.
  if (!a.initWithFile(ours) || !b.initWithFile(peer) || a.getDataSize() != b.getDataSize() ||
      std::memcmp(a.getData(), b.getData(), a.getDataSize()) != 0)
    return state.SkipWithError("saved pixels differ from the peer's");
  const double n = double(state.iterations());
  const double oursMs = std::chrono::duration<double, std::milli>(oursTime).count() / n;
  const double peerMs = std::chrono::duration<double, std::milli>(peerTime).count() / n;
  const double oursSize = double(fs::file_size(ours)), peerSize = double(fs::file_size(peer));
  state.counters["ours_ms"] = oursMs;
  state.counters["libpng_ms"] = peerMs;
  state.counters["ours_kb"] = oursSize / 1024;
  state.counters["libpng_kb"] = peerSize / 1024;
  const std::string name = photo ? "photo" : "white";
  // Below 1 means the editor's path is faster: 30 ms against 60 ms gives 0.5.
  g_timeRatio[name] = oursMs / peerMs;
  g_sizeRatio[name] = oursSize / peerSize;
  g_oursText[name + " time"] = kvbench::format(oursMs, "ms");
  g_peerText[name + " time"] = kvbench::format(peerMs, "ms") + " (libpng default)";
  g_oursText[name + " size"] = kvbench::format(oursSize / 1024, "KB", 1);
  g_peerText[name + " size"] = kvbench::format(peerSize / 1024, "KB", 1) + " (libpng default)";
}
// At least a second per case, to average over more saves.
BENCHMARK(BM_SaveVersusLibpngDefault)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Where the save's time goes: read-back, encode, file write (with its sync), each alone.
void BM_SaveParts(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  auto target = world.picture(state.range(0) == 1);
  if (!target) return state.SkipWithError("no picture");
  const std::string path = (world.dir / "parts.png").string();
  using Clock = std::chrono::steady_clock;
  // Three sums over adjoining spans, so together they cover the whole iteration. They end up as
  // counters and add no row to the final table.
  Clock::duration read{}, encode{}, write{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    kv::Image pixels = target->readImage();
    auto t1 = Clock::now();
    std::vector<uint8_t> bytes = pixels.encodePng(false);
    auto t2 = Clock::now();
    kv::Image::writePng(path, bytes);
    auto t3 = Clock::now();
    read += t1 - t0;
    encode += t2 - t1;
    write += t3 - t2;
  }
  const double n = double(state.iterations());
  state.counters["read_ms"] = std::chrono::duration<double, std::milli>(read).count() / n;
  state.counters["encode_ms"] = std::chrono::duration<double, std::milli>(encode).count() / n;
  state.counters["write_ms"] = std::chrono::duration<double, std::milli>(write).count() / n;
}
BENCHMARK(BM_SaveParts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const char* name : {"photo", "white"}) {
    // A case that was filtered out or skipped has no entry. The four maps are filled together, so
    // testing one is enough.
    if (!g_sizeRatio.count(name)) continue;
    const std::string n = name;
    // A limit of 1.0: the file may be no larger than libpng's.
    kvbench::addRow({"saved PNG size vs libpng default, " + n + " " + std::to_string(kSaveWidth) +
                         " x " + std::to_string(kSaveHeight),
                     g_oursText[n + " size"], g_peerText[n + " size"], g_sizeRatio[n],
                     kvbench::Goal::AtMost, 1.0});
    // A limit of 0.6: against 100 ms for the peer, the save may take up to 60 ms, its read-back
    // included.
    kvbench::addRow({"save time (read back, encode, write) vs libpng default encode, " + n,
                     g_oursText[n + " time"], g_peerText[n + " time"], g_timeRatio[n],
                     kvbench::Goal::AtMost, 0.6});
  }
  kvbench::printRows();
  kv::Director::destroyInstance();
  benchmark::Shutdown();
  return 0;
}
