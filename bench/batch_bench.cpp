// 100,000 sprites' worth of textured quads (two triangles, six 24-byte vertices each) through the
// vertex batch per frame, headless on the OpenGL device. Prints vertices per second and draws per
// frame, for one texture throughout and for a texture change every 100 sprites.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

// Times the filling and submitting of a frame of quads through the vertex batch. Each sprite asks
// the batch for room for six vertices and writes them in place; ending the frame completes the
// work. Both benchmarks share this path and differ only in how often the texture record changes.
// The window and device must exist before they run.
constexpr int kSprites = 100000;
STexture gRecords[2] = {};

void writeQuad(SVertexTextured* v, float x, float y) {
  const float w = 16.0f, h = 16.0f;
  // Two triangles sharing the diagonal from top right to bottom left.
  const SVertexTextured q[6] = {{x, y, 0, 0xFFFFFFFFu, 0, 0},         {x + w, y, 0, 0xFFFFFFFFu, 1, 0},
                                {x, y + h, 0, 0xFFFFFFFFu, 0, 1},     {x + w, y, 0, 0xFFFFFFFFu, 1, 0},
                                {x + w, y + h, 0, 0xFFFFFFFFu, 1, 1}, {x, y + h, 0, 0xFFFFFFFFu, 0, 1}};
  for (int i = 0; i < 6; ++i) v[i] = q[i];
}

void frame(int textureEvery) {
  GR_D3D_StartFrame();
  for (int i = 0; i < kSprites; ++i) {
    // Zero means one texture and also avoids dividing by zero. With 100, sprites 0 to 99 use the
    // first record, 100 to 199 the second, 200 to 299 the first again.
    STexture* texture = &gRecords[textureEvery ? (i / textureEvery) % 2 : 0];
    auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(4, texture, 24, 6));
    // Sprites advance one pixel each and wrap after 640: sprite 641 lands at (1, 1).
    writeQuad(v, static_cast<float>(i % 640), static_cast<float>((i / 640) % 480));
  }
  GR_D3D_EndFrame(true);
}

void run(benchmark::State& state, int textureEvery) {
  for (auto _ : state) frame(textureEvery);
  SBatchStats s = GR_Batch_LastFrameStats();
  // The value is per iteration; the flag multiplies it by the iterations and divides by the time,
  // so 600,000 vertices in 10 ms show as 60 million.
  state.counters["vertices/s"] = benchmark::Counter(6.0 * kSprites, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["draws/frame"] = s.draws;
  state.counters["pool buffers"] = s.poolBuffers;
}

void BM_QuadsOneTexture(benchmark::State& state) { run(state, 0); }
void BM_QuadsTextureEvery100(benchmark::State& state) { run(state, 100); }
BENCHMARK(BM_QuadsOneTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsTextureEvery100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  GR_Window_Create(640, 480);
  if (!GR_D3D_Init(640, 480, 0)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  GR_D3D_Shutdown();
  GR_Window_Destroy();
  return 0;
}
