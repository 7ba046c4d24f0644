/*
 * Carries messages between threads through one queue per thread, holding posted messages and sends
 * apart. A post is appended and the caller goes on; a send is a call that the owning thread runs
 * while its sender waits. The waiting functions serve sends before they look at posted messages,
 * and a sender that has a queue serves its own meanwhile. A registry maps thread and window
 * numbers to shared objects, so a queue or window found there stays valid after the registry lock
 * is let go.
 */
#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/suspend_gate.h"

namespace platform {
namespace {

struct Queue;

// A send waiting to be served by the target thread.
struct SentItem {
  std::function<intptr_t()> call;
  std::atomic<bool> done{false};
  intptr_t result = 0;
  std::mutex m;
  std::condition_variable cv;
  std::shared_ptr<Queue> senderQueue;  // woken too, so the sender can serve its own queue
};

struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  // Cleared under m when the thread ends. Someone who looked the queue up earlier may still hold
  // it, and this makes their post or send fail instead of waiting for nobody.
  bool alive = true;
};

void Complete(const std::shared_ptr<SentItem>& item, intptr_t result) {
  {
    std::lock_guard lk(item->m);
    item->result = result;
    // Set after result, with release order, so a sender that sees done also sees the result.
    item->done.store(true, std::memory_order_release);
  }
  item->cv.notify_all();
  if (item->senderQueue) {
    // Taking the lock keeps this wake-up from falling between the sender's check of done and its
    // going to sleep.
    std::lock_guard lk(item->senderQueue->m);
    item->senderQueue->cv.notify_all();
  }
}

struct WindowObject {
  ThreadId owner;
  WindowProc proc;
};

// The mutex guards both maps and nextWindowId. Thread and window numbers start at 1, so 0 can
// stand for none.
struct Registry {
  std::mutex m;
  std::unordered_map<ThreadId, std::shared_ptr<Queue>> queues;
  std::unordered_map<uint32_t, std::shared_ptr<WindowObject>> windows;
  std::atomic<ThreadId> nextThreadId{1};
  uint32_t nextWindowId = 1;
  std::atomic<ThreadId> uiThread{0};
};

// Never destroyed: threads may still post while the program exits.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

struct ThreadState {
  ThreadId id = 0;
  std::shared_ptr<Queue> queue;
  detail::SuspendGate* gate = nullptr;

  // Runs when the thread ends. The queue leaves the registry first, so new lookups fail, and is
  // then marked dead for those who already hold it. The waiting sends are answered with 0 after
  // the lock is released, because Complete takes the locks of other queues.
  ~ThreadState() {
    if (!queue) return;
    std::deque<std::shared_ptr<SentItem>> pending;
    {
      std::lock_guard lk(Reg().m);
      Reg().queues.erase(id);
    }
    {
      std::lock_guard lk(queue->m);
      queue->alive = false;
      pending.swap(queue->sent);
      queue->posted.clear();
    }
    for (auto& item : pending) Complete(item, 0);
  }
};

ThreadState& Self() {
  thread_local ThreadState state;
  if (state.id == 0) state.id = Reg().nextThreadId.fetch_add(1);
  return state;
}

std::shared_ptr<Queue> QueueOf(ThreadId id) {
  std::lock_guard lk(Reg().m);
  auto it = Reg().queues.find(id);
  return it == Reg().queues.end() ? nullptr : it->second;
}

std::shared_ptr<WindowObject> WindowOf(WindowHandle hwnd) {
  std::lock_guard lk(Reg().m);
  auto it = Reg().windows.find(hwnd.id);
  return it == Reg().windows.end() ? nullptr : it->second;
}

// Serves every send that waits for this thread; true when it served one.
bool ServeSent(ThreadState& self) {
  if (!self.queue) return false;
  bool any = false;
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard lk(self.queue->m);
      if (self.queue->sent.empty()) break;
      item = std::move(self.queue->sent.front());
      self.queue->sent.pop_front();
    }
    // Called with no lock held, so the procedure can itself post, send or serve further sends.
    Complete(item, item->call());
    any = true;
  }
  return any;
}

bool PostTo(const std::shared_ptr<Queue>& q, const Message& msg) {
  if (!q) return false;
  {
    std::lock_guard lk(q->m);
    if (!q->alive) return false;
    q->posted.push_back(msg);
  }
  q->cv.notify_all();
  return true;
}

// Hands call to the thread that owns q and waits for its result while serving
// the calling thread's own queue.
intptr_t SendTo(const std::shared_ptr<Queue>& q, std::function<intptr_t()> call) {
  ThreadState& self = Self();
  auto item = std::make_shared<SentItem>();
  item->call = std::move(call);
  item->senderQueue = self.queue;
  {
    std::lock_guard lk(q->m);
    if (!q->alive) return 0;
    q->sent.push_back(item);
  }
  q->cv.notify_all();
  while (!item->done.load(std::memory_order_acquire)) {
    // Serving our own queue here lets two threads send to each other at the same time; otherwise
    // each would wait for the other forever. A thread without a queue cannot be sent anything, so
    // it just waits on the item.
    if (self.queue) {
      ServeSent(self);
      std::unique_lock lk(self.queue->m);
      self.queue->cv.wait_for(lk, std::chrono::milliseconds(20),
                              [&] { return item->done.load(std::memory_order_acquire) || !self.queue->sent.empty(); });
    } else {
      std::unique_lock lk(item->m);
      item->cv.wait(lk, [&] { return item->done.load(std::memory_order_acquire); });
    }
  }
  std::lock_guard lk(item->m);
  return item->result;
}

void HoldWhileSuspended(ThreadState& self) {
  if (self.gate) self.gate->Hold();
}

}  // namespace

ThreadId CurrentThreadId() { return Self().id; }

void EnsureMessageQueue() {
  ThreadState& self = Self();
  if (self.queue) return;
  self.queue = std::make_shared<Queue>();
  std::lock_guard lk(Reg().m);
  Reg().queues[self.id] = self.queue;
}

bool HasMessageQueue(ThreadId thread) { return QueueOf(thread) != nullptr; }

WindowHandle CreateWindowObject(WindowProc proc) {
  // The owner needs a queue before the handle is known, or sends from other threads would return
  // 0.
  EnsureMessageQueue();
  auto w = std::make_shared<WindowObject>();
  w->owner = CurrentThreadId();
  w->proc = std::move(proc);
  std::lock_guard lk(Reg().m);
  WindowHandle h{Reg().nextWindowId++};
  Reg().windows[h.id] = std::move(w);
  return h;
}

bool DestroyWindowObject(WindowHandle hwnd) {
  if (!WindowOf(hwnd)) return false;
  // Sent while the window is still registered, so its procedure can be found, and without the
  // registry lock, which SendMessageTo takes itself.
  SendMessageTo(hwnd, WM_DESTROY);
  std::lock_guard lk(Reg().m);
  return Reg().windows.erase(hwnd.id) != 0;
}

bool IsWindowObject(WindowHandle hwnd) { return WindowOf(hwnd) != nullptr; }

bool PostMessageTo(WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto w = WindowOf(hwnd);
  if (!w) return false;
  return PostTo(QueueOf(w->owner), Message{hwnd, msg, wParam, lParam});
}

bool PostThreadMessageTo(ThreadId thread, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return PostTo(QueueOf(thread), Message{WindowHandle{}, msg, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
  EnsureMessageQueue();
  // Joins the end of the posted messages, so those posted earlier are still delivered first.
  PostTo(Self().queue, Message{WindowHandle{}, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t SendMessageTo(WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto w = WindowOf(hwnd);
  if (!w) return 0;
  // The owner calls its procedure directly, without the queue and ahead of posted messages.
  if (w->owner == CurrentThreadId()) return w->proc(hwnd, msg, wParam, lParam);
  auto q = QueueOf(w->owner);
  if (!q) return 0;
  return SendTo(q, [hwnd, msg, wParam, lParam]() -> intptr_t {
    // Looked up again on the owner's thread, since the window may have been destroyed while the
    // send waited.
    auto target = WindowOf(hwnd);
    return target ? target->proc(hwnd, msg, wParam, lParam) : 0;
  });
}

bool GetMessage(Message& msg) {
  EnsureMessageQueue();
  ThreadState& self = Self();
  for (;;) {
    // The gate comes before serving, so a suspended thread runs no sends.
    HoldWhileSuspended(self);
    ServeSent(self);
    std::unique_lock lk(self.queue->m);
    if (!self.queue->posted.empty()) {
      msg = self.queue->posted.front();
      self.queue->posted.pop_front();
      return msg.message != WM_QUIT;
    }
    // A send that came in after ServeSent is served on the next round, once this lock is released.
    if (!self.queue->sent.empty()) continue;
    // The wait is cut at 50 ms so that an idle thread passes the suspend gate again even when no
    // message comes.
    self.queue->cv.wait_for(lk, std::chrono::milliseconds(50),
                            [&] { return !self.queue->posted.empty() || !self.queue->sent.empty(); });
  }
}

bool PeekMessage(Message& msg, bool remove) {
  EnsureMessageQueue();
  ThreadState& self = Self();
  HoldWhileSuspended(self);
  ServeSent(self);
  std::lock_guard lk(self.queue->m);
  if (self.queue->posted.empty()) return false;
  msg = self.queue->posted.front();
  if (remove) self.queue->posted.pop_front();
  return true;
}

bool QuitPosted() {
  EnsureMessageQueue();
  ThreadState& self = Self();
  std::lock_guard lk(self.queue->m);
  return std::any_of(self.queue->posted.begin(), self.queue->posted.end(),
                     [](const Message& m) { return m.message == WM_QUIT; });
}

bool WaitForMessage(uint32_t timeoutMs) {
  EnsureMessageQueue();
  ThreadState& self = Self();
  // One deadline for the whole call: with a limit of 100 ms, a send served after 60 ms leaves 40
  // ms, not a new 100.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    HoldWhileSuspended(self);
    ServeSent(self);
    std::unique_lock lk(self.queue->m);
    if (!self.queue->posted.empty()) return true;
    if (!self.queue->sent.empty()) continue;
    if (!self.queue->cv.wait_until(lk, until, [&] { return !self.queue->posted.empty() || !self.queue->sent.empty(); }))
      return false;
  }
}

intptr_t DispatchMessage(const Message& msg) {
  auto w = WindowOf(msg.hwnd);
  // A thread message has window number 0, which is never registered, so it ends here with 0.
  if (!w || w->owner != CurrentThreadId()) return 0;
  return w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void SetUiThread() {
  EnsureMessageQueue();
  Reg().uiThread.store(CurrentThreadId());
}

bool IsUiThread() { return Reg().uiThread.load() == CurrentThreadId(); }

void RunOnUiThread(const std::function<void()>& fn) {
  ThreadId ui = Reg().uiThread.load();
  // No queue is used when no window thread is set or when this is that thread; fn then runs right
  // here.
  auto q = (ui == 0 || ui == CurrentThreadId()) ? nullptr : QueueOf(ui);
  if (!q) {
    fn();
    return;
  }
  // fn can be captured by reference because SendTo returns only after the call has run, or after
  // the window thread ended and dropped it.
  SendTo(q, [&fn]() -> intptr_t {
    fn();
    return 0;
  });
}

namespace detail {

void ServeWhileWaiting() {
  ThreadState& self = Self();
  HoldWhileSuspended(self);
  ServeSent(self);
}

// Only the pointer is kept, so the gate must outlive its use by this thread.
void AttachSuspendGate(SuspendGate* gate) { Self().gate = gate; }

}  // namespace detail
}  // namespace platform
