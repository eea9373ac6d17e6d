// The headless harness of whole-game tests: starts the carried game in-process (offscreen window, null
// audio, a clock that never waits), optionally moves to a chosen room, feeds scripted mouse and key input
// frame by frame, runs frames, reads instances and variables, and shuts the game down as the program does.
// The games it starts save into a private folder of the process, emptied at the end of every run.
#pragma once
#include <cstdint>
#include <vector>

#include "Game/Native/Native.h"

class CInstance;

class GameHarness {
 public:
  GameHarness() = default;
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;
  ~GameHarness() { End(); }

  // Starts the game (its first room); with room >= 0 it then goes to that room. Then it runs the first
  // frame (counted), whose input step takes the state as it stands, so that scripted input reaches the
  // frames after it. False when the game could not be loaded or prepared.
  bool Start(int32_t room = -1);
  // By default the harness gives the process a private save area, emptied at the end of every run.
  // Tests that set up their own save area (and keep files across runs) turn that off before the first
  // start.
  static void UseOwnSaveArea(bool on);
  // Whether the games this harness starts from then on draw their frames into pixels (on by default).
  // Off, the device does all of a draw's work but writing pixels, which is most of a headless frame's
  // time: the game runs alike, its draw events included, and GrabFrame answers false. Tests that look at
  // no picture turn it off.
  void DrawFrames(bool on) { m_drawFrames = on; }
  // Runs n frames (fewer when the game ends); the scripted input of each frame is applied before it.
  void Frames(int n);
  // Ends the game and frees everything it made; the harness can start again.
  void End();
  bool Running() const;

  // Input for the next frame, handed to the input module's window entry points in the order given: the
  // mouse position in window client pixels, a button (1 left, 2 right, 3 middle) or key (virtual-key
  // code) going down or up. What is held stays held until it goes up.
  void MouseMove(int32_t x, int32_t y);
  void MouseDown(int32_t button);
  void MouseUp(int32_t button);
  void KeyDown(int32_t key);
  void KeyUp(int32_t key);
  // The window as its user changes it, through the window's own messages: Resize sizes the client area
  // as dragging the frame does, ToggleFullScreen presses Alt+Enter. The game sees the change from the
  // next frame on.
  void Resize(int32_t width, int32_t height);
  void ToggleFullScreen();

  int32_t Room() const;
  int64_t FrameCount() const { return m_frames; }
  // The live instances of an object and its descendants in the current room, in the room's order.
  std::vector<CInstance*> Instances(int32_t object) const;
  gm::Val Read(CInstance* instance, V slot) const { return gm::Get(instance, slot); }
  gm::Val Read(CInstance* instance, const gm::Var& var) const { return gm::Get(instance, var); }
  gm::Val Global(G slot) const { return gm::Global(slot); }

  // The last presented frame as RGBA rows, top row first; false while the device cannot read it back.
  bool GrabFrame(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) const;

 private:
  struct Event {
    enum Kind { Move, ButtonDown, ButtonUp, KeyDownEvent, KeyUpEvent } kind;
    int32_t a;
    int32_t b;
  };
  void applyInput();
  std::vector<Event> m_pending;
  int32_t m_mouseX = 0;
  int32_t m_mouseY = 0;
  bool m_started = false;
  bool m_drawFrames = true;
  bool m_drawn = true;
  int64_t m_frames = 0;
};
