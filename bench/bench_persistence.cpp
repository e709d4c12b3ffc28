// Cost of saving and loading the weapon bundle with 14 owned weapons, and of its parts, so the
// share spent in the file system can be read off: SaveWeaponData = text + encrypt + Files::Write,
// LoadSavedWeaponData = Files::Read + decrypt + parse.
// With the save store running (as in the game) the frame thread pays only the text and the
// queueing: BM_SaveWeaponData_Store is that cost, BM_SaveWeaponData the old one on the caller.
// The data folder is a fresh temporary one, or $GATEHOLD_BENCH_DATA_DIR (to measure a real disk).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/FileManager.h"
#include "persistence/ProductionEncryption.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveStore.h"
#include "platform/core/Files.h"

namespace {

using gh::SaveDataManager;

constexpr int kWeapons = 14;

class DataDir {
 public:
  DataDir() {
    const char* base = std::getenv("GATEHOLD_BENCH_DATA_DIR");
    std::string pattern =
        (base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "gatehold-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    gh::Files::SetDataDir(dir_);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

gh::WeaponDataPtr MakeWeapon(int id) {
  auto w = std::make_shared<gh::WeaponData>();
  w->weaponID = id;
  w->scopeID = id % 3;
  w->gripID = gh::kNoneId;
  w->muzzleID = 1;
  w->skinID = gh::kNoneId;
  w->laserID = gh::kNoneId;
  w->damage = 40 + id;
  w->recoil = 3;
  w->attackSpeed = 600;
  w->reloadTime = 2.35f;
  w->weaponXP = 12345;
  w->weaponLevel = 27;
  w->isWeaponUnlocked = true;
  w->level10 = 1;
  w->level20 = 3;
  w->level30 = w->level40 = w->level50 = gh::kNoneId;
  w->scopesSection = w->muzzleSection = w->gripSection = true;
  return w;
}

void StoreBundle() {
  SaveDataManager::bundleCollection.reset();
  for (int id = 0; id < kWeapons; ++id) SaveDataManager::SaveWeaponData(MakeWeapon(id));
}

std::string BundleText() { return gh::ToJson(*SaveDataManager::bundleCollection); }

void BM_SaveWeaponData(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  auto w = MakeWeapon(0);
  int i = 0;
  for (auto _ : state) {
    w->weaponID = i % kWeapons;
    w->weaponXP = i++;
    SaveDataManager::SaveWeaponData(w);
  }
  state.counters["file_bytes"] = static_cast<double>(
      gh::ProductionEncryption::EncryptString(BundleText(), gh::ProductionEncryption::key()).size());
}
BENCHMARK(BM_SaveWeaponData)->Unit(benchmark::kMicrosecond);

// The frame that saves, with the store running: the calling thread's time per save, with its
// median, 99th percentile and worst case. Arg 0: saves back to back, the writer always busy and
// coalescing what it cannot keep up with. Args 1 and 2: each save finds the writer idle, as a
// game's few saves a second do (the wait for it is not timed); during the wait the frame thread
// stays busy (1, as it is mid-frame) or sleeps (2, its caches and core gone cold, as after a
// wait for the display).
void BM_SaveWeaponData_Store(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  DataDir dir;
  gh::SaveStore::Start();
  StoreBundle();
  gh::SaveStore::Flush();
  auto w = MakeWeapon(0);
  std::vector<double> us;
  us.reserve(1 << 20);
  const long long before = gh::SaveStore::jobsDone();
  int i = 0;
  for (auto _ : state) {
    w->weaponID = i % kWeapons;
    w->weaponXP = i++;
    const auto t0 = std::chrono::steady_clock::now();
    SaveDataManager::SaveWeaponData(w);
    const auto t1 = std::chrono::steady_clock::now();
    if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (mode == 1) {
      state.PauseTiming();
      while (gh::SaveStore::jobsDone() < before + i) {
      }
      gh::SaveStore::ReportFinished();
      state.ResumeTiming();
    } else if (mode == 2) {
      state.PauseTiming();
      gh::SaveStore::WaitIdleForTest();
      gh::SaveStore::ReportFinished();
      state.ResumeTiming();
    }
  }
  gh::SaveStore::Stop();
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
  }
  // Fewer files than saves: the writer coalesced the rest.
  state.counters["files_written"] = static_cast<double>(gh::SaveStore::jobsDone() - before);
}
BENCHMARK(BM_SaveWeaponData_Store)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A save and a flush: what it takes for the save to be on disk (app pause, scene change, quit).
void BM_SaveWeaponData_StoreFlushed(benchmark::State& state) {
  DataDir dir;
  gh::SaveStore::Start();
  StoreBundle();
  auto w = MakeWeapon(0);
  int i = 0;
  for (auto _ : state) {
    w->weaponID = i % kWeapons;
    w->weaponXP = i++;
    SaveDataManager::SaveWeaponData(w);
    gh::SaveStore::Flush();
  }
  gh::SaveStore::Stop();
}
BENCHMARK(BM_SaveWeaponData_StoreFlushed)->Unit(benchmark::kMicrosecond);

void BM_LoadSavedWeaponData(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SaveDataManager::LoadSavedWeaponData(i++ % kWeapons));
}
BENCHMARK(BM_LoadSavedWeaponData)->Unit(benchmark::kMicrosecond);

// The parts.
void BM_Part_BundleToJson(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  for (auto _ : state) benchmark::DoNotOptimize(BundleText());
}
BENCHMARK(BM_Part_BundleToJson)->Unit(benchmark::kMicrosecond);

void BM_Part_Encrypt(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  const std::string text = BundleText();
  for (auto _ : state)
    benchmark::DoNotOptimize(gh::ProductionEncryption::EncryptString(text, gh::ProductionEncryption::key()));
}
BENCHMARK(BM_Part_Encrypt)->Unit(benchmark::kMicrosecond);

void BM_Part_FilesWrite(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  const std::string file = gh::ProductionEncryption::EncryptString(BundleText(), gh::ProductionEncryption::key());
  for (auto _ : state) benchmark::DoNotOptimize(gh::Files::Write("BundleCollection", file));
}
BENCHMARK(BM_Part_FilesWrite)->Unit(benchmark::kMicrosecond);

void BM_Part_FilesRead(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gh::Files::Exists("BundleCollection"));
    benchmark::DoNotOptimize(gh::Files::Read("BundleCollection", out));
  }
}
BENCHMARK(BM_Part_FilesRead)->Unit(benchmark::kMicrosecond);

void BM_Part_Decrypt(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  const std::string file = gh::ProductionEncryption::EncryptString(BundleText(), gh::ProductionEncryption::key());
  for (auto _ : state)
    benchmark::DoNotOptimize(gh::ProductionEncryption::DecryptString(file, gh::ProductionEncryption::key()));
}
BENCHMARK(BM_Part_Decrypt)->Unit(benchmark::kMicrosecond);

void BM_Part_ParseBundle(benchmark::State& state) {
  DataDir dir;
  StoreBundle();
  const std::string text = BundleText();
  for (auto _ : state) benchmark::DoNotOptimize(gh::FromJson<gh::BundleCollection>(text));
}
BENCHMARK(BM_Part_ParseBundle)->Unit(benchmark::kMicrosecond);

}  // namespace
