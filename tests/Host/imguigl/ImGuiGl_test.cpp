// The renderer of the program's ImGui windows draws a window's mesh of more than 65,536 vertices whole:
// ImGui splits it into commands by vertex offset, and each command draws from its own offset.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "Host/ImGuiGl/ImGuiGl.h"
#include "Host/Window/Window_Internal.h"

namespace {

TEST(ImGuiGl, AMeshPastSixteenBitIndicesDrawsWhole) {
  ASSERT_TRUE(Window_StartVideo());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  constexpr int kWidth = 400, kHeight = 200;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr);
  SDL_GL_MakeCurrent(window, context);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* ui = ImGui::CreateContext();
  ImGui::SetCurrentContext(ui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(kWidth, kHeight);
  ImGui_ImplOpenGL2_Init();
  ImGuiGl_Init();
  ImGui_ImplOpenGL2_NewFrame();
  ImGui::NewFrame();
  // 20,000 squares of 4 vertices, 2 by 2 pixels, row by row over the window: 80,000 vertices.
  ImDrawList* list = ImGui::GetForegroundDrawList();
  for (int i = 0; i < 20000; ++i) {
    float x = static_cast<float>(i % 200) * 2, y = static_cast<float>(i / 200) * 2;
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + 2, y + 2), IM_COL32(255, 255, 255, 255));
  }
  ImGui::Render();
  EXPECT_GT(list->VtxBuffer.Size, 65536);
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGuiGl_Render(ImGui::GetDrawData());
  glFinish();
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4));
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int white = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) white += rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255;
  EXPECT_EQ(white, kWidth * kHeight);  // the squares past the first 65,536 vertices too
  ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext(ui);
  ImGui::SetCurrentContext(previous);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
}

}  // namespace
