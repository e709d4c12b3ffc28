#include "persistence/SaveStore.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "persistence/ProductionEncryption.h"
#include "persistence/StoreOps.h"
#include "platform/core/Engine.h"

namespace gh {
namespace {

struct Job {
  store_ops::Op op = store_ops::Op::Write;
  std::string name;
  std::string path;
  std::string text;
  bool setAsideFirst = false;
};

class FlushService final : public EngineService {
 public:
  void OnBeginFrame() override { SaveStore::ReportFinished(); }
  void OnEndFrame() override {
    if (eachFrame) SaveStore::Flush();
  }
  void OnSceneLoaded(Scene&) override { SaveStore::Flush(); }
  // After the scene's components: what they save as the app leaves is flushed too.
  void OnAfterAppPause(bool paused) override {
    if (paused) SaveStore::Flush();
  }
  void OnAppQuit() override { SaveStore::Flush(); }
  bool eachFrame = false;
};

struct State {
  std::mutex m;
  std::condition_variable work;  // the writer waits for jobs
  std::condition_variable idle;  // flushes wait for the writer
  std::deque<Job> queue;
  Job running;  // the writer's current job; only read while busy, outside the lock too
  bool busy = false;
  bool held = false;
  bool eachFrame = false;  // the writer runs only when something flushes
  bool stopping = false;
  int flushing = 0;
  std::vector<store_ops::Outcome> done;
  std::atomic<bool> anyDone{false};
  std::atomic<long long> jobsDone{0};
  // Paths whose unreadable file a failed move left in place: every later job moves it first.
  // Writer only.
  std::unordered_set<std::string> asideOwed;

  std::thread writer;
  bool started = false;  // frame thread only
  FlushService service;
};

// Never destroyed: the writer may outlive static destruction of other objects.
State& S() {
  static State* s = new State;
  return *s;
}

bool MayTake(const State& s) {
  return !s.queue.empty() && ((!s.held && !s.eachFrame) || s.flushing > 0 || s.stopping);
}

// Background work: waking the writer must not preempt the frame thread that woke it, which a
// batch thread does not do; it still gets its fair share of the cores.
void LowerWriterPriority() {
  sched_param p{};
  ::sched_setscheduler(0, SCHED_BATCH, &p);
}

void WriterLoop() {
  State& s = S();
  LowerWriterPriority();
  ProductionEncryption::WarmUp();
  std::unique_lock lk(s.m);
  for (;;) {
    s.work.wait(lk, [&] { return MayTake(s) || (s.stopping && s.queue.empty()); });
    if (s.queue.empty()) break;  // stopping
    s.running = std::move(s.queue.front());
    s.queue.pop_front();
    s.busy = true;
    lk.unlock();

    const Job& j = s.running;
    const bool owed = j.setAsideFirst || s.asideOwed.count(j.path) > 0;
    store_ops::Outcome o = j.op == store_ops::Op::Write ? store_ops::Write(j.name, j.path, j.text, owed)
                                                        : store_ops::Delete(j.name, j.path, owed);
    if (o.asideOwed)
      s.asideOwed.insert(j.path);
    else if (owed)
      s.asideOwed.erase(j.path);

    lk.lock();
    s.done.push_back(std::move(o));
    s.anyDone.store(true, std::memory_order_release);
    s.jobsDone.fetch_add(1, std::memory_order_relaxed);
    s.busy = false;
    s.running = Job{};
    if (s.queue.empty()) s.idle.notify_all();
  }
  s.idle.notify_all();
}

void Queue(store_ops::Op op, std::string_view name, std::string path, std::string_view text, bool setAsideFirst) {
  State& s = S();
  {
    std::lock_guard lk(s.m);
    // The latest queued job of this file, if it has not started yet.
    Job* last = nullptr;
    for (auto it = s.queue.rbegin(); it != s.queue.rend(); ++it) {
      if (it->path == path) {
        last = &*it;
        break;
      }
    }
    if (op == store_ops::Op::Write && last && last->op == store_ops::Op::Write) {
      last->text.assign(text);
      last->setAsideFirst = last->setAsideFirst || setAsideFirst;
      return;  // the writer is already due to wake for it
    }
    Job& j = s.queue.emplace_back();
    j.op = op;
    j.name.assign(name);
    j.path = std::move(path);
    j.text.assign(text);
    j.setAsideFirst = setAsideFirst;
  }
  s.work.notify_one();
}

}  // namespace

void SaveStore::Start(Reports reports) {
  State& s = S();
  if (s.started) return;
  ProductionEncryption::WarmUp();
  {
    std::lock_guard lk(s.m);
    s.stopping = false;
    s.held = false;
    s.eachFrame = reports == Reports::EachFrame;
  }
  s.service.eachFrame = reports == Reports::EachFrame;
  s.writer = std::thread(WriterLoop);
  s.started = true;
  Engine::AddService(&s.service);
}

void SaveStore::Stop() {
  State& s = S();
  if (!s.started) return;
  {
    std::lock_guard lk(s.m);
    s.stopping = true;
  }
  s.work.notify_one();
  s.writer.join();
  s.started = false;
  Engine::RemoveService(&s.service);
  ReportFinished();
}

bool SaveStore::running() { return S().started; }

void SaveStore::Flush() {
  State& s = S();
  if (s.started) {
    std::unique_lock lk(s.m);
    ++s.flushing;
    s.work.notify_one();
    s.idle.wait(lk, [&] { return s.queue.empty() && !s.busy; });
    --s.flushing;
  }
  ReportFinished();
}

void SaveStore::ReportFinished() {
  State& s = S();
  if (!s.anyDone.load(std::memory_order_acquire)) return;
  std::vector<store_ops::Outcome> done;
  {
    std::lock_guard lk(s.m);
    done.swap(s.done);
    s.anyDone.store(false, std::memory_order_relaxed);
  }
  for (const store_ops::Outcome& o : done) store_ops::Report(o);
}

void SaveStore::QueueWrite(std::string_view name, std::string path, std::string_view text, bool setAsideFirst) {
  Queue(store_ops::Op::Write, name, std::move(path), text, setAsideFirst);
}

void SaveStore::QueueDelete(std::string_view name, std::string path, bool setAsideFirst) {
  Queue(store_ops::Op::Delete, name, std::move(path), {}, setAsideFirst);
}

SaveStore::Pending SaveStore::Find(const std::string& path, std::string* text) {
  State& s = S();
  std::lock_guard lk(s.m);
  const Job* found = nullptr;
  for (auto it = s.queue.rbegin(); it != s.queue.rend() && !found; ++it)
    if (it->path == path) found = &*it;
  if (!found && s.busy && s.running.path == path) found = &s.running;
  if (!found) return Pending::None;
  if (found->op == store_ops::Op::Delete) return Pending::Delete;
  if (text) *text = found->text;
  return Pending::Write;
}

void SaveStore::HoldForTest(bool on) {
  State& s = S();
  {
    std::lock_guard lk(s.m);
    s.held = on;
  }
  s.work.notify_one();
}

void SaveStore::WaitIdleForTest() {
  State& s = S();
  if (!s.started) return;
  std::unique_lock lk(s.m);
  s.idle.wait(lk, [&] { return s.queue.empty() && !s.busy; });
}

long long SaveStore::jobsDone() { return S().jobsDone.load(std::memory_order_relaxed); }

}  // namespace gh
