// What the game world asks of the layers above it: running an instance's event and the frame loop's
// pending room change and frame rate; the room's physics world and the bodies of its instances; the
// size of a background that a room stretches; resetting the drawing of the GUI layer for a new game;
// the default drawing of motion-grid cells; the sprites and skeletons behind boxes and collisions.
// Start-up installs them (Runner_InstallHooks); until then no event runs, no room change is pending,
// rooms have no physics world, no index names a background or a sprite and nothing is drawn.
#pragma once
#include <cstdint>

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;
struct SInstanceSpriteHooks;
struct SPhysicsFixtureDesc;

struct SWorldHooks {
  // Runs an event of self with other; its result (0 when unset).
  int32_t (*performEvent)(CInstance* self, CInstance* other, int32_t type, int32_t number);
  // Runs an event for every instance of the objects listed for it.
  void (*performListed)(int32_t type, int32_t number);
  bool (*roomChangePending)();   // a room change, restart or end waits for the end of the step
  int32_t (*framesPerSecond)();  // the frame rate measured by the frame loop

  CPhysicsWorld* (*physicsCreate)(float pixelsToMetres, int32_t updateSpeed);
  void (*physicsSetGravity)(CPhysicsWorld* world, float x, float y);
  CPhysicsWorld* (*physicsCopy)(const CPhysicsWorld* other);
  void (*physicsDestroy)(CPhysicsWorld* world);
  float (*physicsScale)(const CPhysicsWorld* world);
  CPhysicsObject* (*physicsBind)(CPhysicsWorld* world, const SPhysicsFixtureDesc& fixture, CInstance* instance,
                                 float offsetX, float offsetY);
  void (*physicsDestroyBody)(CPhysicsWorld* world, CPhysicsObject* object);
  void (*physicsDestroyObject)(CPhysicsObject* object);

  // The size of a background in pixels; false when the index names none.
  bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height);
  void (*resetGUI)();
  void (*drawRectangle)(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                        bool outline);
  const SInstanceSpriteHooks* sprites;
};

// Installs the hooks (copied; null clears them all).
void World_SetHooks(const SWorldHooks* hooks);
const SWorldHooks& World_Hooks();

// The calls through the hooks, each doing nothing (or answering its stated default) while unset.
int32_t World_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number);
void World_PerformListed(int32_t type, int32_t number);
bool World_RoomChangePending();
int32_t World_FramesPerSecond();  // 0 when unset
