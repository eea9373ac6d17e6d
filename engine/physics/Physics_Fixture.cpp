// Fixture templates: the table of templates by id, their shapes with the polygon rules, and binding a
// template to an instance, which makes the instance's body on the first bind.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Object.h"
#include "engine/physics/Physics_Services.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Holds fixture templates by id and turns them into live Box2D fixtures on an instance's body. A
// template gets a shape first, either in one call or as points that FinishPolygon builds into a
// polygon at bind time; def.shape is set exactly when shapeReady is. CPhysicsWorld::BindFixture
// validates everything before it touches Box2D where it can, then adds to the instance's body or
// creates one. Box2D clones the shape on creation, so a template can be changed or deleted after a
// bind. PhysicsWorld_BindFixture takes the same path with a short-lived template.
constexpr int32_t kFixtureBuckets = 1024;

// Null until the first template is created, and again after Physics_Shutdown.
Hash<CPhysicsFixture>* gFixtures = nullptr;
// Last id handed out. The first template gets 1, and neither deletion nor shutdown lowers the
// counter, so ids do not repeat.
int32_t gFixtureCounter = 0;

// Built with placement new in engine memory, so it must be torn down with an explicit destructor
// call and MEM_FREE, as Physics_Shutdown does.
Hash<CPhysicsFixture>& table() {
  if (!gFixtures) gFixtures = new (MEM_ALLOC(sizeof(Hash<CPhysicsFixture>))) Hash<CPhysicsFixture>(kFixtureBuckets);
  return *gFixtures;
}

// The format must contain exactly one %s. A null name becomes empty text, and long messages are
// cut to fit the buffer.
void reportFatal(const char* format, const char* name) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, name ? name : "");
  Error_Show(buffer, true);
}

const char* objectName(const CInstance* instance) { return Object_GetName(instance ? instance->object_index : -1); }

}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t id_) : id(id_) {
  def.friction = 0.2f;
  def.restitution = 0.0f;
  def.density = 0.0f;
  def.isSensor = false;
  // Box2D's own 16-bit filter is left fully open here; the deciding 32-bit category and mask are
  // written to each live fixture by PhysicsFilter_Set.
  def.filter.categoryBits = 0xFFFF;
  def.filter.maskBits = 0xFFFF;
  def.filter.groupIndex = 0;
  def.shape = nullptr;
}

CPhysicsFixture::~CPhysicsFixture() { clearShape(); }

// Each shape setter starts here, so one that then refuses its input leaves no ready shape behind,
// not the previous one.
void CPhysicsFixture::clearShape() {
  if (points) MEM_FREE(points);
  points = nullptr;
  pointCount = 0;
  shape = Shape::None;
  shapeReady = false;
  def.shape = nullptr;
}

bool CPhysicsFixture::SetCircleShape(float radius) {
  clearShape();
  if (!Physics_Coordinate(radius) || !(radius >= kMinRadius)) return false;
  circle.m_p.SetZero();
  circle.m_radius = radius;
  shape = Shape::Circle;
  shapeReady = true;
  // The definition points into this same object, so a template must not be copied or moved in
  // memory.
  def.shape = &circle;
  return true;
}

bool CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
  clearShape();
  b2Vec2 corners[4] = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
  // Written as "not greater than" so that NaN is refused too. The sizes are halves: 2 and 1 make a
  // box 4 wide and 2 high.
  if (!(halfWidth > 0.0f) || !(halfHeight > 0.0f) || !Physics_PolygonUsable(corners, 4)) return false;
  polygon.SetAsBox(halfWidth, halfHeight);
  shape = Shape::Box;
  shapeReady = true;
  def.shape = &polygon;
  return true;
}

// Reserves room for the largest polygon at once; AddPoint relies on this and does not grow the
// array.
void CPhysicsFixture::BeginPolygon() {
  clearShape();
  points = static_cast<b2Vec2*>(MEM_ALLOC(sizeof(b2Vec2) * b2_maxPolygonVertices));
  shape = Shape::Polygon;
}

bool CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  clearShape();
  points = static_cast<b2Vec2*>(MEM_ALLOC(sizeof(b2Vec2) * 2));
  points[0].Set(x1, y1);
  points[1].Set(x2, y2);
  pointCount = 2;
  shape = Shape::Edge;
  // An edge whose ends lie within Box2D's linear slop has no reliable direction and is refused.
  // Both sides are squared to avoid a square root.
  if (!Physics_Coordinate(x1) || !Physics_Coordinate(y1) || !Physics_Coordinate(x2) || !Physics_Coordinate(y2) ||
      b2DistanceSquared(points[0], points[1]) <= b2_linearSlop * b2_linearSlop)
    return false;
  edge.SetTwoSided(points[0], points[1]);
  shapeReady = true;
  def.shape = &edge;
  return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  if (shape != Shape::Polygon || !points || pointCount >= b2_maxPolygonVertices) return false;
  points[pointCount++].Set(x, y);
  // A new point outdates any polygon built by an earlier bind, so the next bind has to build it
  // again.
  shapeReady = false;
  def.shape = nullptr;
  // False here still leaves the new point stored; the result reports the order of the points, not
  // whether this one was kept.
  return CheckConvex();
}

// For each edge, every other point must lie strictly on its positive side. With (0,0), (1,0),
// (1,1), the first edge gives 1 for the third point and passes; with the last two swapped it gives
// -1 and is reported. Points in line or repeated give 0 and are refused as well.
bool CPhysicsFixture::CheckConvex() {
  int32_t n = pointCount;
  if (n <= 2) return true;
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2& a = points[i];
    const b2Vec2& b = points[(i + 1) % n];
    for (int32_t j = 0; j < n; ++j) {
      if (j == i || j == (i + 1) % n) continue;
      const b2Vec2& p = points[j];
      float value = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
      if (value > 0.0f) continue;
      char buffer[256];
      std::snprintf(buffer, sizeof buffer, "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                    id);
      Physics_Report(buffer);
      return false;
    }
  }
  return true;
}

bool CPhysicsFixture::FinishPolygon(CInstance* instance) {
  // Other shapes have nothing to finish, so true does not mean a shape exists; BindFixture tests
  // shapeReady next.
  if (shape != Shape::Polygon || !points) return true;
  if (pointCount < 3) {
    // Two points make no polygon either; the library would refuse them the same way.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "Too few vertices in polygon shape fixture for %s", objectName(instance));
    Error_ShowRuntime(buffer, true);
    return false;
  }
  // Catches what would trip an assertion in b2PolygonShape::Set, such as points that weld together
  // or lie in a line.
  if (!Physics_PolygonUsable(points, pointCount)) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "The polygon shape for fixture %d has no area", id);
    Physics_Report(buffer);
    return false;
  }
  polygon.Set(points, pointCount);
  shapeReady = true;
  def.shape = &polygon;
  return true;
}

CPhysicsFixture* PhysicsFixture_Create() {
  auto* f = new (MEM_ALLOC(sizeof(CPhysicsFixture))) CPhysicsFixture(++gFixtureCounter);
  table().Insert(f->id, f);
  return f;
}

// Reads the pointer directly, so a lookup does not create the table.
CPhysicsFixture* PhysicsFixture_Find(int32_t id) { return gFixtures ? gFixtures->Find(id) : nullptr; }

namespace {

void release(CPhysicsFixture* f) {
  f->~CPhysicsFixture();
  MEM_FREE(f);
}

}  // namespace

bool PhysicsFixture_Delete(int32_t id) {
  CPhysicsFixture* f = PhysicsFixture_Find(id);
  if (!f) return false;
  // The table gives up the entry without freeing the template, leaving that to release.
  gFixtures->Delete(id, HASH_KEEP_VALUE);
  release(f);
  return true;
}

void Physics_Shutdown() {
  if (gFixtures) {
    auto it = gFixtures->Begin();
    // Only the templates are freed in this loop; the table's entries stay until Clear, so the
    // iterator remains valid.
    for (CPhysicsFixture* f = it.First(); f; f = it.Next()) release(f);
    gFixtures->Clear(HASH_KEEP_VALUE);
    gFixtures->~Hash<CPhysicsFixture>();
    MEM_FREE(gFixtures);
    gFixtures = nullptr;
  }
  PhysicsJoint_FreeTable();
}

// Binding.

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY) {
  if (!fixture || !instance) return -1;
  // Must precede the shapeReady test, because a polygon becomes ready only here.
  if (!fixture->FinishPolygon(instance)) return -1;
  if (!fixture->shapeReady) {
    reportFatal("No fixture shape data present for %s\n", objectName(instance));
    return -1;
  }
  // Box2D does not allow bodies or fixtures to be created or destroyed during a step, so this
  // comes before the old body is touched.
  if (!Physics_Unlocked(this)) return -1;
  CPhysicsObject* existing = instance->PhysicsBody();
  if (existing && existing->world != this) {
    // A body of another world cannot take this fixture: the instance starts again in this world.
    instance->SetPhysicsBody(nullptr);
    existing->Destroy();
    delete existing;
    existing = nullptr;
  }
  int32_t slot = SetupObjectCategory(instance->object_index);
  // Without a category slot both words are 0, and the fixture then collides only through a shared
  // positive group.
  uint32_t category = slot >= 0 ? categories[slot].bits : 0;
  uint32_t mask = slot >= 0 ? categories[slot].mask : 0;
  // An existing body keeps its placement, type, damping and sleep state: the offset and those
  // template settings are not used here.
  if (existing) {
    if (!Physics_MassSafe(existing->body, SMassChange{fixture->def.shape, fixture->def.density})) {
      Physics_Report("The fixture would give the body a mass or rotational inertia out of range");
      return -1;
    }
    b2Fixture* f = existing->body->CreateFixture(&fixture->def);
    PhysicsFilter_Set(f, category, mask, fixture->def.filter.groupIndex);
    return existing->AddFixture(f);
  }
  b2BodyDef bd;
  // Density wins over the kinematic flag: a kinematic template with density 1 still makes a
  // dynamic body.
  bd.type = fixture->def.density > 0.0f ? b2_dynamicBody : fixture->kinematic ? b2_kinematicBody : b2_staticBody;
  // Instance angles are degrees and turn the opposite way to the body's radians. At image_angle 90
  // an offset of (10, 0) turns into (0, -10), so an instance at (100, 50) puts the body at (100,
  // 60) pixels, or (10, 6) metres at scale 0.1.
  float a = -instance->image_angle * kPhysicsPi / 180.0f;
  float ox = offsetX, oy = offsetY;
  Physics_RotateOffset(a, &ox, &oy);
  bd.position.Set((instance->x - ox) * scale, (instance->y - oy) * scale);
  bd.angle = a;
  bd.linearDamping = fixture->linearDamping;
  bd.angularDamping = fixture->angularDamping;
  bd.awake = fixture->awake;
  bd.allowSleep = true;
  bd.enabled = true;
  bd.bullet = false;
  bd.fixedRotation = false;
  // This link is how a contact is traced from a body back to its instance.
  bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  if (!Physics_Coordinate(bd.position.x) || !Physics_Coordinate(bd.position.y) || !Physics_Finite(bd.angle) ||
      !Physics_Magnitude(bd.linearDamping) || bd.linearDamping < 0.0f || !Physics_Magnitude(bd.angularDamping) ||
      bd.angularDamping < 0.0f) {
    Physics_Report("The body's position, angle or damping is not valid");
    return -1;
  }
  b2Body* body = world->CreateBody(&bd);
  // The check needs a body to read its type, so it runs after creation and a refusal has to
  // destroy the body again.
  if (!Physics_MassSafe(body, SMassChange{fixture->def.shape, fixture->def.density})) {
    world->DestroyBody(body);
    Physics_Report("The fixture would give the body a mass or rotational inertia out of range");
    return -1;
  }
  b2Fixture* f = body->CreateFixture(&fixture->def);
  PhysicsFilter_Set(f, category, mask, fixture->def.filter.groupIndex);
  auto* object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
  instance->SetPhysicsBody(object);
  int32_t index = object->AddFixture(f);
  ApplyCollisionFilters();
  return index;
}

// The fixture an instance builds from its object's shape.

CPhysicsObject* PhysicsWorld_BindFixture(CPhysicsWorld* world, const SPhysicsFixtureDesc& desc, CInstance* instance,
                                         float offsetX, float offsetY) {
  if (!world || !instance) return nullptr;
  CPhysicsFixture* f = PhysicsFixture_Create();
  if (desc.shape == PHYSICS_SHAPE_CIRCLE) {
    // A refused radius is not handled here; the bind below finds no ready shape and reports it.
    f->SetCircleShape(desc.radius);
  } else {
    f->BeginPolygon();
    for (int32_t i = 0; i < desc.pointCount && i < PHYSICS_MAX_POLYGON_POINTS; ++i)
      f->AddPoint(desc.pointX[i], desc.pointY[i]);
  }
  f->linearDamping = desc.linearDamping;
  f->angularDamping = desc.angularDamping;
  f->def.isSensor = desc.sensor;
  f->def.filter.groupIndex = static_cast<int16_t>(desc.group);
  // An unusable density becomes 0, which makes a new body static, or kinematic if flagged.
  f->def.density = Physics_Magnitude(desc.density) && desc.density >= 0.0f ? desc.density : 0.0f;
  f->def.restitution = Physics_Magnitude(desc.restitution) && desc.restitution >= 0.0f ? desc.restitution : 0.0f;
  f->def.friction = Physics_Magnitude(desc.friction) && desc.friction >= 0.0f ? desc.friction : 0.0f;
  f->awake = desc.awake;
  if (desc.kinematic) f->kinematic = true;
  world->BindFixture(f, instance, offsetX, offsetY);
  // The instance's template served this bind only; its id stays used.
  PhysicsFixture_Delete(f->id);
  // Read from the instance, not from the bind's result, so a body it already had in this world is
  // returned even if nothing was added.
  return instance->PhysicsBody();
}
