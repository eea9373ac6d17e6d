// The main window and the desktop's display: creation from the game header, the window procedure that
// takes the window's own events (quit, focus, size changes, the full-screen key), caption, cursor,
// colour, position and size, the display-mode queries and changes, and where the application surface
// lies in the back buffer. Size and full-screen changes only record a pending state and raise reset
// pending; the device reset applies them at the start of the next frame.
#pragma once
#include <cstdint>

struct HostEvent;

// Creates the window (hidden until the first present) from the header's client size and info flags.
void GR_Window_Create(int width, int height);
void GR_Window_Destroy();
bool GR_Window_Exists();
// The window procedure: handles one window event (quit, close, focus, size); true when the program is
// asked to quit. Input events are the input module's: the message pump hands them there, not here.
bool GR_Window_WndProc(const HostEvent& event);
// The window's own key, after the input module took the key down: Alt+Enter switches full screen when the
// game allows it.
void GR_Window_OnKeyDown(const HostEvent& event);
void GR_Window_BringToFront();
void GR_Window_SetFullScreen(bool on);
bool GR_Window_GetFullScreen();
void GR_Window_SetCaption(const char* text);
const char* GR_Window_GetCaption();
void GR_Window_SetPosition(int x, int y);
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
void GR_Window_SetSize(int width, int height);
void GR_Window_SetRectangle(int x, int y, int width, int height);
void GR_Window_Center();
// Device 0's mouse of the input state in client pixels: what the step saw, or the played-back record.
int GR_Window_MouseGetX();
int GR_Window_MouseGetY();
void GR_Window_MouseSet(int x, int y);
void GR_Window_SetCursor(int cursor);
int GR_Window_GetCursor();
bool GR_Window_CursorShown();
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
int GR_Window_GetWindowedWidth();
int GR_Window_GetWindowedHeight();
void GR_Window_GetAppSurfaceRect(int* left, int* top, int* right, int* bottom);
void GR_D3D_ShowMessage(const char* text);
// The draw event switch (draw_enable_drawevent) and the show-cursor flag.
void GR_Window_SetDrawEventEnabled(bool on);
// What the device and the frame read and write of the window state.
bool GR_Window_ResetPending();
void GR_Window_SetResetPending(bool on);
void GR_Window_GetPendingSize(int* width, int* height);
void GR_Window_SetPendingSize(int width, int height);
void GR_Window_GetSavedWindowedSize(int* width, int* height);
void GR_Window_SetSavedWindowedSize(int width, int height);
void GR_Window_SetWindowedSize(int width, int height);
void GR_Window_SetClientSize(int width, int height);
bool GR_Window_UserSized();
void GR_Window_SetUserSized(bool on);
void GR_Window_SetKeepAspect(bool on);
bool GR_Window_GetKeepAspect();
// Re-reads the client size from the window (each scene begin).
void GR_Window_ReadClientSize();
// Shows the window in its real state: full screen, or windowed at the client size and position.
void GR_Window_ApplyStyle(bool fullScreen);
// Moves and sizes the window so that its client area is width x height centred on the desktop.
void GR_Window_CentreClient(int width, int height);
// The shared bytes: full screen (0) and has focus (1).
void GR_Window_SetSharedFullScreen(bool on);
bool GR_Window_HasFocus();
// The application surface for the keep-aspect rectangle: in use, width, height.
void GR_Window_SetAppSurface(bool inUse, int width, int height);
// The size of what is drawn into: the application surface while in use, else the back buffer (the client
// size before there is one).
void GR_Window_GetAppSurfaceSize(int* width, int* height);

// Display.
int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Display_GetFrequency();
int GR_Display_GetColourDepth();
bool GR_Display_SetAll(int width, int height, int frequency, int depth);
bool GR_Display_TestAll(int width, int height, int frequency, int depth);
bool GR_Display_SetSize(int width, int height);
bool GR_Display_SetFrequency(int frequency);
bool GR_Display_SetColourDepth(int depth);
void GR_Display_MouseSet(int x, int y);
void GR_Display_SetAntialias(int level);
void GR_Display_SetVSync(bool on);
