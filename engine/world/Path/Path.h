// Paths: control points joined straight or smoothly, open or closed, with the polyline that motion and
// drawing use; and the program-wide path table with the PATH chunk reader.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/DataView/DataFileRecords.h"
#include "engine/core/DataView/DataView.h"

// A control point: a position and a speed factor in percent (100 = the instance's path speed), as the
// PATH record stores it.
using PathPoint = DataFileRecords::PathPoint;

// A point of the computed polyline; length is the distance along the polyline from its first point.
struct PathComputedPoint {
  float x;
  float y;
  float speed;
  float length;
};

// A position on the path: where, and the speed factor there.
struct PathPosition {
  float x;
  float y;
  float speed;
};

// A PATH record's layout is DataFileRecords::Path, its control points DataFileRecords::PathPoint.

class CPath {
 public:
  static constexpr int32_t kStraight = 0;
  static constexpr int32_t kSmooth = 1;
  static constexpr int32_t kMaxPrecision = 8;

  // An empty path: no points, straight, closed, precision 4.
  CPath();
  ~CPath();
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;

  // Paths live in tracked memory.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Takes kind, closed flag, precision and control points from the PATH record at a file offset.
  // Every size is checked through the view; false (the path left empty) when the record is damaged.
  bool LoadFromData(DataView& view, uint32_t recordOffset);
  // Copies kind, closed flag, precision and control points of another path.
  void Assign(const CPath* other);
  // Frees both point arrays: no control or computed points remain and the length is 0.
  void Clear();

  // Appends a control point; returns its index.
  int32_t AddPoint(float x, float y, float speed);
  // Inserts before point n (n == count appends); nothing for n outside 0 .. count.
  void InsertPoint(int32_t n, float x, float y, float speed);
  // Replaces point n; nothing for n outside 0 .. count - 1.
  void ChangePoint(int32_t n, float x, float y, float speed);
  // Removes point n; nothing for n outside 0 .. count - 1.
  void DeletePoint(int32_t n);
  // Control point n, or {0, 0, 1} outside 0 .. count - 1.
  PathPoint GetPoint(int32_t n) const;
  // Adds the other path's control points after this path's (the path itself may be given).
  void Append(const CPath* other);

  void Reverse();
  void Shift(float dx, float dy);
  // Mirror (x), flip (y), rotate and scale work about the centre of the control points' bounding box.
  void Mirror();
  void Flip();
  void Rotate(float degrees);
  void Scale(float sx, float sy);

  // Kind 1 stays smooth; every other value makes the path straight.
  void SetKind(int32_t kind);
  void SetClosed(bool closed);
  // Clamped to 0 .. 8.
  void SetPrecision(int32_t precision);

  float GetLength() const { return m_length; }
  int32_t GetNumber() const { return m_count; }
  int32_t GetKind() const { return m_kind; }
  bool GetClosed() const { return m_closed; }
  int32_t GetPrecision() const { return m_precision; }
  // The computed polyline.
  int32_t GetComputedCount() const { return m_computedCount; }
  const PathComputedPoint* GetComputedPoints() const { return m_computed; }

  // Position and speed at fraction t of the length (0 start, 1 end).
  PathPosition GetPosition(float t) const;
  float GetX(float t) const { return GetPosition(t).x; }
  float GetY(float t) const { return GetPosition(t).y; }
  float GetSpeed(float t) const { return GetPosition(t).speed; }

  // Draws the path as a line strip: starting at (x, y), or offset by (x, y) when absolute.
  void Draw(float x, float y, bool absolute) const;

 private:
  void Compute();
  void ComputeStraight();
  void ComputeSmooth();
  void SubdivideCurve(PathPoint a, PathPoint b, PathPoint c, int32_t depth);
  void ComputeLength();
  void AddComputed(float x, float y, float speed);
  void ReserveControl(int32_t count);
  void GetCentre(float* cx, float* cy) const;
  void ShiftPoints(float dx, float dy);

  int32_t m_capacity = 0;
  PathPoint* m_points = nullptr;
  int32_t m_computedCapacity = 0;
  PathComputedPoint* m_computed = nullptr;
  int32_t m_count = 0;
  int32_t m_kind = kStraight;
  bool m_closed = true;
  int32_t m_precision = 4;
  int32_t m_computedCount = 0;
  float m_length = 0.0f;
};

// Empties the table at start-up.
void Path_Init();
// Builds the paths of the PATH chunk (a list of record offsets; a zero offset leaves its slot empty),
// replacing the table. False, with the table left empty, when the chunk is damaged or the view had failed.
bool Path_Load(const DataChunk& chunk);
// Deletes every path and name (shut-down).
void Path_Free();
// Empties the table before the data file's second pass.
void Path_Clear();

// The number of slots in the table (deleted slots included).
int32_t Path_Count();
// True when index lies in the table and its slot holds a path.
bool Path_Exists(int32_t index);
// The path at index, or null outside the table or for an empty slot.
CPath* Path_Get(int32_t index);
// The path's name, or "<undefined>" for an index that names no path.
const char* Path_GetName(int32_t index);
// The lowest index whose path exists and whose name equals the text exactly; -1 when none.
int32_t Path_Find(const char* name);
// Appends a new empty path named "__newpath" and its index; returns the index.
int32_t Path_Add();
// Appends a copy of the path at index; -1 for an invalid source.
int32_t Path_Duplicate(int32_t index);
// Copies the source path over the destination (an empty destination slot gets a new path first).
// False for an invalid source, a destination outside the table, or the same index (reported).
bool Path_Assign(int32_t destination, int32_t source);
// Deletes the path and its name and empties the slot; false for an invalid index.
bool Path_Delete(int32_t index);
