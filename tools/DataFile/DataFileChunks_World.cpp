// PATH, TMLN, OBJT and ROOM.
#include <algorithm>
#include <cmath>

#include "tools/DataFile/DataFileWriter_Internal.h"

namespace R = DataFileRecords;

namespace {

// Blend colour in the low 24 bits, alpha x 255 in the top byte.
uint32_t colourWord(uint32_t colour, float alpha) {
  // Clamping keeps the scaled alpha within 0 to 255, so it fits the top byte after the shift.
  // Halves round up: alpha 0.5 becomes 127.5, then 128, and with colour 0xFFFFFF the word is
  // 0x80FFFFFF.
  float a = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
  return (static_cast<uint32_t>(std::lround(a)) << 24) | (colour & 0xFFFFFF);
}

// Writes a list of event types, each holding a list of that type's events. Types without events
// still get an empty list, because the position in the outer list is the type number.
void writeEventTable(DataFileWriter& w, const ObjectDesc& obj) {
  std::vector<DataFileLabel> types = DataFile_WriteLabels(w.out, R::kEventTypeCount);
  for (uint32_t t = 0; t < R::kEventTypeCount; ++t) {
    std::vector<const EventDesc*> events;
    // The events are scanned once per type and keep their order within it. With types 3, 0, 3,
    // pass 0 takes the second event and pass 3 the first and third. An event whose type is outside
    // the range matches no pass and is not written.
    for (const EventDesc& e : obj.events) {
      if (e.type == static_cast<int32_t>(t)) events.push_back(&e);
    }
    w.out.Place(types[t]);
    std::vector<DataFileLabel> entries = DataFile_WriteLabels(w.out, events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      w.out.Place(entries[i]);
      w.out.I32(events[i]->number);
      DataFile_WriteActionList(w, events[i]->code);
    }
  }
}

void writeObject(DataFileWriter& w, const ObjectDesc& obj) {
  uint8_t version = w.game.header.formatVersion;
  const ObjectPhysicsDesc& p = obj.physics;
  R::Object rec{};
  rec.sprite = obj.sprite;
  rec.visible = obj.visible;
  rec.solid = obj.solid;
  rec.depth = obj.depth;
  rec.persistent = obj.persistent;
  rec.parent = obj.parent;
  rec.mask = obj.mask;
  rec.usesPhysics = p.uses;
  rec.sensor = p.sensor;
  rec.shape = p.shape;
  rec.density = p.density;
  rec.restitution = p.restitution;
  rec.group = p.group;
  rec.linearDamping = p.linearDamping;
  rec.angularDamping = p.angularDamping;
  rec.pointCount = static_cast<uint32_t>(p.points.size());
  rec.friction = p.friction;
  rec.awake = p.awake;
  rec.kinematic = p.kinematic;
  // An older version gets only the front part of the record: versions 6 to 8 take the middle size,
  // and 9 onwards the whole. This works only while newer fields are added at the end of the
  // struct.
  size_t size = version < 6 ? R::kObjectSizeBefore6 : version < 9 ? R::kObjectSizeBefore9 : sizeof rec;
  size_t at = w.out.Pos();
  w.out.Bytes(&rec, size);
  w.out.StringRefAt(at + offsetof(R::Object, nameText), obj.name);
  // The physics points sit between the record and the event table, two floats each, from version 6
  // on. Earlier versions go straight from the record to the table.
  if (version >= 6) {
    for (const auto& pt : p.points) {
      w.out.F32(pt[0]);
      w.out.F32(pt[1]);
    }
  }
  writeEventTable(w, obj);
}

R::RoomBackground roomBackground(const RoomBackgroundDesc& b) {
  // The values are matched to the record's fields by position, so this order must follow the
  // struct's declaration. The same holds for roomView.
  return {b.visible, b.foreground, b.background, b.x, b.y, b.tileHorizontally, b.tileVertically,
          b.hspeed, b.vspeed, b.stretch};
}

R::RoomView roomView(const RoomViewDesc& v) {
  return {v.visible, v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth, v.portHeight,
          v.hborder, v.vborder, v.hspeed, v.vspeed, v.object};
}

// The four labels stand for backgrounds, views, instances and tiles, in that order, and each is
// placed just before its list. The room index r selects the id lists that run parallel to the
// room's instances and tiles.
void writeRoomLists(DataFileWriter& w, const RoomDesc& room, size_t r, const DataFileLabel lists[4]) {
  w.out.Place(lists[0]);
  std::vector<DataFileLabel> labels = DataFile_WriteLabels(w.out, 8);
  // A room has exactly eight background slots and eight view slots in the file. Missing ones are
  // filled from a default description, so 2 backgrounds are followed by 6 default ones; entries
  // past the eighth are not written.
  for (size_t i = 0; i < 8; ++i) {
    w.out.Place(labels[i]);
    w.out.Put(roomBackground(i < room.backgrounds.size() ? room.backgrounds[i] : RoomBackgroundDesc{}));
  }
  w.out.Place(lists[1]);
  labels = DataFile_WriteLabels(w.out, 8);
  for (size_t i = 0; i < 8; ++i) {
    w.out.Place(labels[i]);
    w.out.Put(roomView(i < room.views.size() ? room.views[i] : RoomViewDesc{}));
  }
  w.out.Place(lists[2]);
  labels = DataFile_WriteLabels(w.out, room.instances.size());
  for (size_t i = 0; i < room.instances.size(); ++i) {
    const InstanceDesc& d = room.instances[i];
    w.out.Place(labels[i]);
    // The id comes from the writer's table, not the description. The 0 after it holds the place of
    // the creation code, which is patched once the record's position is known.
    R::Instance rec{d.x, d.y, d.object, w.instanceIds[r][i], 0, d.xScale, d.yScale, colourWord(d.colour, d.alpha),
                    d.rotation};
    size_t at = w.out.Put(rec);
    DataFile_CodeFieldAt(w, at + offsetof(R::Instance, creationCode), d.creationCode);
  }
  w.out.Place(lists[3]);
  labels = DataFile_WriteLabels(w.out, room.tiles.size());
  for (size_t i = 0; i < room.tiles.size(); ++i) {
    const TileDesc& d = room.tiles[i];
    w.out.Place(labels[i]);
    w.out.Put(R::Tile{d.x, d.y, d.background, d.left, d.top, d.width, d.height, d.depth, w.tileIds[r][i], d.xScale,
                      d.yScale, colourWord(d.colour, d.alpha)});
  }
}

void writeRoom(DataFileWriter& w, const RoomDesc& room, size_t r) {
  R::Room rec{};
  rec.width = room.width;
  rec.height = room.height;
  rec.speed = room.speed;
  rec.persistent = room.persistent;
  rec.colour = room.colour;
  rec.showColour = room.showColour;
  // The third flag has the opposite sense to its source: it is set when the display is not to be
  // cleared. A room with views on and clearDisplay true, but clearViewBackground false, gets
  // kRoomFlagViews alone.
  rec.flags = (room.enableViews ? R::kRoomFlagViews : 0) | (room.clearViewBackground ? R::kRoomFlagClearViews : 0) |
              (room.clearDisplay ? 0 : R::kRoomFlagNoClearDisplay);
  rec.usesPhysics = room.usesPhysics;
  rec.gravityX = room.gravityX;
  rec.gravityY = room.gravityY;
  rec.pixelsToMetres = room.pixelsToMetres;
  size_t at = w.out.Pos();
  // Formats before version 6 get a shorter record, so the fields patched below must lie within
  // that front part.
  w.out.Bytes(&rec, w.game.header.formatVersion < 6 ? R::kRoomSizeBefore6 : sizeof rec);
  w.out.StringRefAt(at + offsetof(R::Room, nameText), room.name);
  w.out.StringRefAt(at + offsetof(R::Room, captionText), room.caption);
  DataFile_CodeFieldAt(w, at + offsetof(R::Room, creationCode), room.creationCode);
  DataFileLabel lists[4];
  for (int i = 0; i < 4; ++i) {
    lists[i] = w.out.NewLabel();
    // The four list offsets are consecutive 4-byte fields starting at backgroundsOffset, in the
    // order that writeRoomLists expects.
    w.out.RefAt(at + offsetof(R::Room, backgroundsOffset) + 4 * i, lists[i]);
  }
  writeRoomLists(w, room, r, lists);
}

}  // namespace

bool DataFile_WritePATH(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("PATH");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.paths);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    const PathDesc& p = *w.game.paths[i];
    w.out.Place(labels[i]);
    R::Path rec{0, static_cast<uint32_t>(p.kind), p.closed, static_cast<uint32_t>(p.precision),
                static_cast<uint32_t>(p.points.size())};
    size_t at = w.out.Put(rec);
    w.out.StringRefAt(at + offsetof(R::Path, nameText), p.name);
    // Points have a fixed size and follow the record directly, so they need no offsets; the count
    // in the record is enough to read them.
    for (const PathPointDesc& pt : p.points) w.out.Put(R::PathPoint{pt.x, pt.y, pt.speed});
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteTMLN(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("TMLN");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.timelines);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    const TimelineDesc& t = *w.game.timelines[i];
    w.out.Place(labels[i]);
    size_t at = w.out.Put(R::Timeline{0, static_cast<uint32_t>(t.moments.size())});
    w.out.StringRefAt(at + offsetof(R::Timeline, nameText), t.name);
    // The runner finds moments by their times, which it reads in ascending order; equal times keep the
    // order given and all run.
    std::vector<const MomentDesc*> moments;
    // Pointers are sorted instead of the moments themselves, which leaves the description
    // untouched and avoids copying the code in them.
    for (const MomentDesc& m : t.moments) moments.push_back(&m);
    // The stable sort is what keeps equal times in their given order: moments at 30, 10 and 30
    // come out as 10, first 30, second 30.
    std::stable_sort(moments.begin(), moments.end(),
                     [](const MomentDesc* a, const MomentDesc* b) { return a->time < b->time; });
    std::vector<DataFileLabel> events;
    // The table of times and references comes first and the action lists after it. Both loops walk
    // the sorted list, so label k belongs to sorted moment k, not to the k-th one in the
    // description.
    for (const MomentDesc* m : moments) {
      events.push_back(w.out.NewLabel());
      w.out.I32(m->time);
      w.out.Ref(events.back());
    }
    for (size_t k = 0; k < moments.size(); ++k) {
      w.out.Place(events[k]);
      DataFile_WriteActionList(w, moments[k]->code);
    }
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteOBJT(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("OBJT");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.objects);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    writeObject(w, *w.game.objects[i]);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteROOM(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("ROOM");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.rooms);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    // The slot index goes along with the room because the instance and tile ids are stored per
    // slot, counting the empty ones.
    writeRoom(w, *w.game.rooms[i], i);
  }
  w.out.EndChunk(chunk);
  return true;
}
