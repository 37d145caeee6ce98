// After the app has run and been torn down, every static of the core holds what it held when the
// process began, so booting again starts like a new process. The statics are not listed by hand:
// they are read from the symbol tables of the core's libraries (every object of static storage
// they define), located in this program and compared byte by byte with what they held at the
// start of the test. A static that a screen writes and nobody puts back fails here by name.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/canvas/ZuImageButton.h"
#include "core/state/ZuGlobalVal.h"
#include "editor/EditorTestSupport.h"

namespace {

struct StaticObject {
  std::string name;  // demangled
  const uint8_t* address;
  size_t size;
};

struct Symbol {
  uintptr_t address;
  size_t size;
};

// "address size type name" lines of `nm -S --defined-only FILE`, for the data types (initialised,
// zero-initialised, unique globals); vtables, type info and guard variables are no state.
std::map<std::string, Symbol> dataSymbols(const std::string& file) {
  std::map<std::string, Symbol> symbols;
  const std::string command = "nm -S --defined-only '" + file + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, size, type, name;
    if (!(fields >> address >> size >> type >> name)) continue;
    if (type.size() != 1 || std::string("bBdDu").find(type[0]) == std::string::npos) continue;
    if (name.rfind("_ZTV", 0) == 0 || name.rfind("_ZTI", 0) == 0 || name.rfind("_ZTS", 0) == 0 ||
        name.rfind("_ZGV", 0) == 0 || name.rfind("DW.ref.", 0) == 0 || name.rfind("__", 0) == 0)
      continue;
    symbols[name] = {static_cast<uintptr_t>(std::strtoull(address.c_str(), nullptr, 16)),
                     static_cast<size_t>(std::strtoull(size.c_str(), nullptr, 16))};
  }
  return symbols;
}

std::string demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? text.get() : name;
}

// Every object of static storage the core's libraries define, where it lies in this program.
std::vector<StaticObject> coreStatics() {
  std::map<std::string, Symbol> core;
  std::stringstream archives(KELVORIA_CORE_ARCHIVES);
  for (std::string archive; std::getline(archives, archive, ':');)
    for (const auto& [name, symbol] : dataSymbols(archive))
      core[name] = symbol;
  // This program's file: nm's own /proc/self would be nm.
  const std::map<std::string, Symbol> program =
      dataSymbols(std::filesystem::read_symlink("/proc/self/exe").string());
  const auto anchor = program.find("_ZN11ZuGlobalVal10http_countE");
  if (anchor == program.end()) return {};
  // The program is position independent: its load address is where a known static lies less
  // where the symbol table puts it.
  const uintptr_t slide =
      reinterpret_cast<uintptr_t>(&ZuGlobalVal::http_count) - anchor->second.address;
  std::vector<StaticObject> statics;
  for (const auto& [name, symbol] : core) {
    const auto found = program.find(name);
    if (found == program.end()) continue;  // no object of this program uses it
    // The archive's size: a sanitizer build places a red zone after each global.
    statics.push_back({demangled(name),
                       reinterpret_cast<const uint8_t*>(found->second.address + slide),
                       symbol.size});
  }
  return statics;
}

// The objects' bytes and, for what is laid out like a text (pointer, length, capacity or an
// inner buffer), the text it points to: its buffer may move while its value comes back.
struct Snapshot {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::string> texts;
};

// Copies byte by byte, without the sanitizer's interception: the bytes are read as they lie.
__attribute__((no_sanitize("address"))) std::vector<uint8_t> readBytes(const uint8_t* from,
                                                                       size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = from[i];
  return bytes;
}

// A sanitizer build places a red zone after each global and counts it in the symbol's size: the
// object's own bytes are its first ones.
std::string textOf(const StaticObject& object) {
  if (object.size < sizeof(std::string)) return {};
  // The libstdc++ layout: data pointer, length, then the capacity or the inner buffer.
  const std::vector<uint8_t> raw = readBytes(object.address, object.size);
  uintptr_t data = 0;
  size_t length = 0, capacity = 0;
  std::memcpy(&data, raw.data(), sizeof data);
  std::memcpy(&length, raw.data() + sizeof data, sizeof length);
  std::memcpy(&capacity, raw.data() + sizeof data + sizeof length, sizeof capacity);
  const bool inner =
      data == reinterpret_cast<uintptr_t>(object.address) + sizeof data + sizeof length &&
      length < 16;
  const bool outer = data != 0 && length <= capacity && capacity < (size_t(1) << 30);
  if (!inner && !outer) return {};
  const std::vector<uint8_t> chars = readBytes(reinterpret_cast<const uint8_t*>(data), length);
  const std::vector<uint8_t> rest =
      readBytes(object.address + sizeof(std::string), object.size - sizeof(std::string));
  return "text:" + std::string(chars.begin(), chars.end()) +
         "|rest:" + std::string(rest.begin(), rest.end());
}

Snapshot take(const std::vector<StaticObject>& statics) {
  Snapshot snapshot;
  for (const StaticObject& object : statics) {
    snapshot.bytes.push_back(readBytes(object.address, object.size));
    snapshot.texts.push_back(textOf(object));
  }
  return snapshot;
}

// What may differ from a new process and why: the services the app keeps for the whole
// process (made on first use, never torn down).
bool livesForTheProcess(const std::string& name) {
  return name.find("kv::Singleton<") == 0 && name.find(">::slot()::owner") != std::string::npos;
}

// An emptied list keeps its buffer: empty now and never filled at the start count as the same.
bool bothEmptyLists(const std::vector<uint8_t>& fresh, const std::vector<uint8_t>& now) {
  constexpr size_t kList = 3 * sizeof(uintptr_t);  // first, end, end of the buffer
  if (fresh.size() < kList || now.size() != fresh.size()) return false;
  for (size_t i = 0; i < kList; ++i)
    if (fresh[i]) return false;
  return std::memcmp(now.data(), now.data() + sizeof(uintptr_t), sizeof(uintptr_t)) == 0 &&
         std::equal(fresh.begin() + kList, fresh.end(), now.begin() + kList);
}

// The statics of `now` that differ from `fresh`, by name.
std::vector<std::string> changed(const std::vector<StaticObject>& statics, const Snapshot& fresh,
                                 const Snapshot& now) {
  std::vector<std::string> names;
  for (size_t i = 0; i < statics.size(); ++i) {
    if (livesForTheProcess(statics[i].name)) continue;
    if (fresh.bytes[i] == now.bytes[i]) continue;
    if (!fresh.texts[i].empty() && fresh.texts[i] == now.texts[i]) continue;
    if (bothEmptyLists(fresh.bytes[i], now.bytes[i])) continue;
    // The registry's buckets stay allocated when it is emptied: its entries are compared.
    if (statics[i].name == "ZuImageButton::hs_http_png") continue;
    names.push_back(statics[i].name);
  }
  return names;
}

class FreshProcessStateTest : public kvtest::EditorTest {};

TEST_F(FreshProcessStateTest, TearingTheAppDownLeavesEveryCoreStaticAsANewProcessHasIt) {
  const std::vector<StaticObject> statics = coreStatics();
  ASSERT_FALSE(statics.empty()) << "no symbols read (is nm installed?)";
  const size_t buttons = ZuImageButton::hs_http_png.size();
  const Snapshot fresh = take(statics);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "second run");
    START_EDITOR();
    ASSERT_TRUE(shown("panel_editor"));
    // The screens that keep state between each other: the item menus with their picture
    // buttons, a sticker on the canvas, the options and the shop.
    run("tap btn_body\nwait 0.5\n");
    run("tap btn_option\nwait 0.5\nback\nwait 0.5\n");
    run("tap btn_shop\nwait 1\nback\nwait 0.5\n");
    stop();

    EXPECT_EQ(changed(statics, fresh, take(statics)), std::vector<std::string>{});
    EXPECT_EQ(ZuImageButton::hs_http_png.size(), buttons);
  }
}

}  // namespace
