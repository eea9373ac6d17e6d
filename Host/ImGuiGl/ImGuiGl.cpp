/*
 * Replays one ImGui frame through client-side vertex arrays. Rendering saves the server and client
 * GL state, sets up flat 2D drawing, walks the command lists in order and then restores what it
 * saved. Each command supplies its own scissor rectangle, texture and vertex base, so order on
 * screen is simply order of submission. The flag set at initialisation is what allows ImGui to
 * emit the vertex offsets that the draw step applies.
 */
#include "Host/ImGuiGl/ImGuiGl.h"

#include <GL/gl.h>
#include <imgui.h>

#include <cstdint>

namespace {

// The state every ImGui frame draws with: blended, scissored, textured triangles in window pixels.
void setUpState(const ImDrawData* d, int fbWidth, int fbHeight) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_FOG);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glViewport(0, 0, fbWidth, fbHeight);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom and top are swapped on purpose: ImGui's y grows downwards, while GL's grows upwards.
  glOrtho(d->DisplayPos.x, d->DisplayPos.x + d->DisplaySize.x, d->DisplayPos.y + d->DisplaySize.y, d->DisplayPos.y,
          -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// One command: its clip rectangle in framebuffer pixels as the scissor, its vertices from its offset.
void drawCommand(const ImDrawList& list, const ImDrawCmd& cmd, const ImDrawData* d, int fbHeight) {
  const ImVec2 pos = d->DisplayPos;
  const ImVec2 scale = d->FramebufferScale;
  // Clip rectangles share the coordinate space of DisplayPos: x 110 with a display origin of 100
  // and a scale of 2 gives left 20.
  const float left = (cmd.ClipRect.x - pos.x) * scale.x, top = (cmd.ClipRect.y - pos.y) * scale.y;
  const float right = (cmd.ClipRect.z - pos.x) * scale.x, bottom = (cmd.ClipRect.w - pos.y) * scale.y;
  // A negative width or height would make glScissor raise an error and keep the previous
  // rectangle.
  if (right <= left || bottom <= top || cmd.ElemCount == 0) return;
  // GL measures the scissor from the bottom edge: height 600 and bottom 200 give y 400.
  glScissor(static_cast<GLint>(left), static_cast<GLint>(static_cast<float>(fbHeight) - bottom),
            static_cast<GLsizei>(right - left), static_cast<GLsizei>(bottom - top));
  // Indices count from VtxOffset, so moving the base pointers keeps them small enough for
  // ImDrawIdx.
  const ImDrawVert* base = list.VtxBuffer.Data + cmd.VtxOffset;
  glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &base->pos);
  glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &base->uv);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &base->col);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                 sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, list.IdxBuffer.Data + cmd.IdxOffset);
}

}  // namespace

void ImGuiGl_Init() { ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset; }

void ImGuiGl_Render(const ImDrawData* d) {
  const int fbWidth = static_cast<int>(d->DisplaySize.x * d->FramebufferScale.x);
  const int fbHeight = static_cast<int>(d->DisplaySize.y * d->FramebufferScale.y);
  if (fbWidth <= 0 || fbHeight <= 0) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT |
               GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  setUpState(d, fbWidth, fbHeight);
  for (int n = 0; n < d->CmdListsCount; ++n) {
    const ImDrawList& list = *d->CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value, not a function, and must not be
        // called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      drawCommand(list, cmd, d, fbHeight);
    }
  }
  // glPushAttrib does not cover the matrix stacks, so both are popped by hand; glPopAttrib comes
  // last and brings back the caller's matrix mode.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}
