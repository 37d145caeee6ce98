// ScreenInstance: the owner of a screen's static instance pointer (its `mImp`), through which
// plain-function callbacks (server answers, host callbacks) reach the live screen. A screen holds
// one as a member: claim() names the screen wherever it takes over; release(), and the owner's
// end with its screen, clear the pointer only while it still names this screen, so a screen that
// claimed it since keeps it and no pointer outlives the screen it names.
#pragma once

template <class Screen>
class ScreenInstance {
 public:
  ScreenInstance(Screen*& slot, Screen* screen) : m_slot(slot), m_screen(screen) {}
  ~ScreenInstance() { release(); }
  ScreenInstance(const ScreenInstance&) = delete;
  ScreenInstance& operator=(const ScreenInstance&) = delete;

  void claim() { m_slot = m_screen; }
  void release() {
    if (m_slot == m_screen) m_slot = nullptr;
  }

 private:
  Screen*& m_slot;
  Screen* const m_screen;
};
