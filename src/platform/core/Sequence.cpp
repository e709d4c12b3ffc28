/*
 * Runs coroutines on behalf of components. Start runs a new sequence at once up to its first
 * suspension, and each Resume continues those whose wait is over. Finished entries are blanked in
 * place and removed at the end of Resume, so indexes hold while sequences start and stop one
 * another. Coroutine frames come from free lists shared by all sequencers.
 */
#include "platform/core/Sequence.h"

#include <algorithm>
#include <new>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace gh {
namespace {
// Coroutine frames are recycled by size class, so a game that keeps starting short sequences
// stops allocating once warmed up.
constexpr std::size_t kClass = 128;
constexpr std::size_t kClasses = 32;  // up to 4 KiB; larger frames go to the heap
// The link is stored in the freed block itself, so the lists need no memory of their own.
struct FreeBlock {
  FreeBlock* next;
};
FreeBlock* g_free[kClasses] = {};
std::size_t g_lastFreedClass = 0;

// Rounds up to whole classes: 200 bytes give class 2, a block of 256. Class 31 (3968 bytes) is the
// largest that is pooled.
std::size_t ClassOf(std::size_t n) { return (n + kClass - 1) / kClass; }

Sequencer* g_liveSequencerForAwait = nullptr;
}  // namespace

void* Sequence::promise_type::operator new(std::size_t n) {
  std::size_t c = ClassOf(n);
  if (c < kClasses) {
    if (FreeBlock* b = g_free[c]) {
      g_free[c] = b->next;
      return b;
    }
    return ::operator new(c * kClass);
  }
  return ::operator new(n);
}

// The size must be the one given to operator new, so that the block returns to the list of its own
// class.
void Sequence::promise_type::operator delete(void* p, std::size_t n) {
  std::size_t c = ClassOf(n);
  g_lastFreedClass = c;
  if (c < kClasses) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g_free[c];
    g_free[c] = b;
    return;
  }
  ::operator delete(p);
}

// Tops up the class of the frame freed last, so a sequence of the wanted kind must have ended just
// before. With count 8 and 3 blocks free it allocates 5.
void Sequence::ReserveLastClass(int count) {
  const std::size_t c = g_lastFreedClass;
  if (c == 0 || c >= kClasses) return;
  int have = 0;
  for (FreeBlock* b = g_free[c]; b && have < count; b = b->next) ++have;
  for (; have < count; ++have) {
    auto* b = static_cast<FreeBlock*>(::operator new(c * kClass));
    b->next = g_free[c];
    g_free[c] = b;
  }
}

namespace detail {
void MarkSuspend(Sequence::promise_type& p, Sequence::WaitKind k) {
  p.kind = k;
  p.suspendFrame = Time::frameCount();
}
float ScaledNow() { return Time::time(); }
float UnscaledNow() { return Time::unscaledTime(); }

// True means the awaiting sequence goes on without suspending, as there is nothing left to wait
// for.
bool SequenceAwait::await_ready() const noexcept {
  return id == 0 || !g_liveSequencerForAwait || !g_liveSequencerForAwait->IsRunning(SequenceHandle{id});
}
}  // namespace detail

Sequencer::Sequencer() {
  entries_.reserve(1024);
  g_liveSequencerForAwait = this;
}

Sequencer::~Sequencer() {
  for (auto& e : entries_)
    if (e.h) e.h.destroy();
  if (g_liveSequencerForAwait == this) g_liveSequencerForAwait = nullptr;
}

SequenceHandle Sequencer::Start(Component* owner, Sequence&& s) {
  Sequence::Handle h = s.Release();
  // Release hands over the coroutine frame, so from here it must end up in an entry or be
  // destroyed.
  if (!h) return {};
  // Deactivation ends sequences; one started on an inactive owner would never be ended.
  if (!owner || !owner->isActiveAndEnabled()) {
    h.destroy();
    return {};
  }
  g_liveSequencerForAwait = this;
  uint32_t id = ++nextId_;
  // Id 0 means no sequence, so it is skipped when the counter wraps.
  if (id == 0) id = ++nextId_;
  // Entered before it first runs, so the sequence can already be found and stopped from its own
  // body.
  entries_.push_back({h, owner, id, false, false});
  RunOnce(entries_.size() - 1);
  return {id};
}

void Sequencer::RunOnce(std::size_t index) {
  Sequence::Handle h = entries_[index].h;
  uint32_t id = entries_[index].id;
  entries_[index].running = true;
  {
    RunningComponentScope running(entries_[index].owner);
    h.resume();
  }
  // Entries are only appended until the compaction at the end of Resume, so the index holds
  // (the vector may have grown: take the entry again).
  Entry& e = entries_[index];
  e.running = false;
  // A stop asked for while the sequence ran takes effect here, now that it is suspended.
  if (e.id == id && (e.stop || h.done())) Finish(index);
}

void Sequencer::Finish(std::size_t index) {
  Entry& e = entries_[index];
  if (e.h) e.h.destroy();
  e.h = {};
  e.id = 0;
  e.owner = nullptr;
  needsCompact_ = true;
}

// A coroutine may only be destroyed while suspended, so a running one is just flagged and RunOnce
// finishes it. A handle that is no longer known does nothing.
void Sequencer::Stop(SequenceHandle s) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.id != s.id || !e.h) continue;
    if (e.running || e.stop) {
      e.stop = true;  // ends when it next suspends
    } else {
      Finish(i);
    }
    return;
  }
}

void Sequencer::StopAll(Component* owner) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.owner != owner || !e.h) continue;
    if (e.running || e.stop) {
      e.stop = true;
    } else {
      Finish(i);
    }
  }
}

bool Sequencer::IsRunning(SequenceHandle s) const {
  if (s.id == 0) return false;
  // A sequence flagged to stop already counts as ended, which also releases those awaiting it.
  for (const Entry& e : entries_)
    if (e.id == s.id) return e.h && !e.stop;
  return false;
}

std::size_t Sequencer::runningCount() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.h && !e.stop; }));
}

bool Sequencer::Ready(const Sequence::promise_type& p) const {
  // No wait ends in the frame it began: one suspended in frame 10 resumes in 11 at the earliest,
  // even if its time is already reached.
  if (p.suspendFrame >= Time::frameCount()) return false;
  switch (p.kind) {
    case Sequence::WaitKind::Scaled: return Time::time() >= p.until;
    case Sequence::WaitKind::Unscaled: return Time::unscaledTime() >= p.until;
    case Sequence::WaitKind::NextFrame: return true;
    case Sequence::WaitKind::Until: return p.pred(p.predCtx);
    case Sequence::WaitKind::Await: return !IsRunning(SequenceHandle{p.awaitId});
    case Sequence::WaitKind::None: return true;
  }
  return true;
}

void Sequencer::Resume() {
  g_liveSequencerForAwait = this;
  // Sequences started during this pass have already had their first run in Start, so they are left
  // for the next call.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    if (!entries_[i].h || entries_[i].stop) continue;
    if (!Ready(entries_[i].h.promise())) continue;
    RunOnce(i);
  }
  if (needsCompact_) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.h; }),
                   entries_.end());
    needsCompact_ = false;
  }
}

}  // namespace gh
