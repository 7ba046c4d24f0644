#pragma once
#include <SDL.h>

#include <atomic>

// Counts, while it lives, the times SDL reports a window of this process
// hidden: a window made anew behind the program's back (as for a GL
// renderer) is hidden and shown again, which the person sees as a blink
// and which takes the keyboard focus away.
class HiddenWindowCount {
 public:
  HiddenWindowCount() { SDL_AddEventWatch(&Watch, this); }
  ~HiddenWindowCount() { SDL_DelEventWatch(&Watch, this); }
  HiddenWindowCount(const HiddenWindowCount&) = delete;
  HiddenWindowCount& operator=(const HiddenWindowCount&) = delete;
  int count() const { return count_; }

 private:
  static int Watch(void* self, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_HIDDEN)
      ++static_cast<HiddenWindowCount*>(self)->count_;
    return 0;
  }
  std::atomic<int> count_{0};
};
