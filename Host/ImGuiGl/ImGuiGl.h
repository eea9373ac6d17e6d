// Draws Dear ImGui's frames with OpenGL's fixed-function pipeline, for the program's own ImGui windows
// (the dialogs, the debugger). It honours each command's vertex offset, so a window's mesh may pass the
// 65,536 vertices that 16-bit indices reach: ImGui then starts a new command instead of failing.
// The font texture is still made by ImGui's OpenGL 2 back end (ImGui_ImplOpenGL2_NewFrame).
#pragma once

struct ImDrawData;

// Tells the current ImGui context that its renderer splits large meshes by vertex offset; call it once
// after the back end's Init.
void ImGuiGl_Init();
// Draws the frame into the current GL context's framebuffer; the GL state it changes is restored.
void ImGuiGl_Render(const ImDrawData* data);
