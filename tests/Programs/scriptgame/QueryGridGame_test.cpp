// A game whose script asks the instance queries about a crowd (which the runner answers through its grid)
// and asks the same of each instance of the crowd by id, in the object's order (which it answers by
// testing that one instance), while the crowd moves, turns, grows and loses members: the answers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// The crowd: 300 scaled and turned dots; then 150 rounds of queries at whole-pixel places (so that the
// script's own squared distances are the engine's), each followed by changes to the crowd.
const char* const kCode = R"(
var n, i, k, px, py, r, bad, found, ids, o, best, bd, d, far, fd, want;
random_set_seed(7);
n = 300;
for (i = 0; i < n; i += 1) {
  o = instance_create(floor(random(400)), floor(random(400)), obj_dot);
  o.image_xscale = choose(1, 2, 0.5, -1);
  o.image_angle = choose(0, 0, 45, 90, 30);
}
for (i = 0; i < n; i += 1) ids[i] = instance_find(obj_dot, i);
bad = ""; found = 0;
for (k = 0; k < 150; k += 1) {
  px = floor(random(440)) - 20; py = floor(random(440)) - 20; r = floor(random(30));
  best = noone; bd = 100000000; far = noone; fd = -1;
  for (i = 0; i < n; i += 1) {
    o = ids[i];
    if (instance_exists(o)) {
      d = (o.x - px) * (o.x - px) + (o.y - py) * (o.y - py);
      if (d < bd) { bd = d; best = o; }
      if (d > fd) { fd = d; far = o; }
    }
  }
  if (instance_nearest(px, py, obj_dot) != best) bad += " nearest" + string(k);
  if (instance_furthest(px, py, obj_dot) != far) bad += " furthest" + string(k);
  want = noone;
  for (i = 0; i < n && want == noone; i += 1) if (collision_circle(px, py, r, ids[i], false, false) != noone) want = ids[i];
  if (collision_circle(px, py, r, obj_dot, false, false) != want) bad += " circle" + string(k);
  if (want != noone) found += 1;
  want = noone;
  for (i = 0; i < n && want == noone; i += 1) if (collision_rectangle(px, py, px + r, py + r / 2, ids[i], false, false) != noone) want = ids[i];
  if (collision_rectangle(px, py, px + r, py + r / 2, obj_dot, false, false) != want) bad += " rectangle" + string(k);
  want = noone;
  for (i = 0; i < n && want == noone; i += 1) if (collision_line(px, py, px + 3 * r, py - r, ids[i], false, false) != noone) want = ids[i];
  if (collision_line(px, py, px + 3 * r, py - r, obj_dot, false, false) != want) bad += " line" + string(k);
  want = noone;
  for (i = 0; i < n && want == noone; i += 1) if (instance_position(px, py, ids[i]) != noone) want = ids[i];
  if (instance_position(px, py, obj_dot) != want) bad += " position" + string(k);
  if (want != noone) found += 1;
  want = noone;
  for (i = 0; i < n && want == noone; i += 1) if (instance_place(px, py, ids[i]) != noone) want = ids[i];
  if (instance_place(px, py, obj_dot) != want) bad += " place" + string(k);
  if (place_meeting(px, py, obj_dot) != (want != noone)) bad += " meeting" + string(k);
  if (want != noone) found += 1;
  repeat (6) {
    o = ids[irandom(n - 1)];
    if (instance_exists(o)) { o.x = floor(random(400)); o.y += 5; o.image_angle += 15; }
  }
  if (k mod 10 == 4) with (ids[irandom(n - 1)]) instance_destroy();
  if (k mod 10 == 7) { ids[n] = instance_create(floor(random(400)), floor(random(400)), obj_dot); n += 1; }
}
show_debug_message("mismatches:" + bad);
show_debug_message("found enough: " + string(found > 100));
game_end();
)";

// Builds the whole game in memory, writes it as a data file into a temporary folder and runs the
// runner on it. The comparisons happen inside the game's own script, so the result carries just
// the exit code and the printed verdict.
ProcessResult runCrowd() {
  TempDir dir;
  GameDescription g;
  g.header.displayName = "query_grid_game_test";
  SpriteDesc sprite;
  sprite.name = "spr_dot";
  // The origin is the middle of the 16 by 16 frame, so scaling and turning happen about the dot's
  // centre: at scale 2 an unturned dot reaches 16 pixels to each side of its x, and at -1 it is
  // mirrored in place.
  sprite.xOrigin = sprite.yOrigin = 8;
  ImageDesc frame;
  frame.width = frame.height = 16;
  // Four bytes for each pixel, 1024 in all, each 255: a solid frame with no transparent part.
  frame.rgba.assign(16 * 16 * 4, 255);
  sprite.frames.push_back(frame);
  sprite.precise = false;
  // The list takes a copy, so the sprite must be complete, frame included, before this.
  g.sprites.push_back(sprite);
  ObjectDesc main;
  main.name = "obj_main";
  // The script calls instance_place and place_meeting from this object's instance, which test the
  // caller's own shape moved to the point; without a sprite it would have none to test.
  main.sprite = 0;
  main.events.push_back(EventDesc{0, 0, {kCode, -1}});
  ObjectDesc dot;
  dot.name = "obj_dot";
  dot.sprite = 0;
  // The order gives the indices: obj_main is 0, which the placed instance below refers to. The
  // dots are not placed in the room but made by the script.
  g.objects = {main, dot};
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  // Outside the square of 0 to 399 in which the script makes the dots.
  i.x = 600;
  i.y = 600;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  // The writer's error takes the place of the program's output, so the failed exit code check in
  // the test prints it.
  if (!DataFile_Write(g, &bytes, &error)) return ProcessResult{-1, error};
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the runner opens it.
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // RUNNER must be set here; the test checks that before calling.
  const char* runner = std::getenv("RUNNER");
  return RunProgram(runner, {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
}

TEST(QueryGridGame, CrowdQueriesAnswerAsEachInstanceAskedInTurn) {
  if (!std::getenv("RUNNER")) GTEST_SKIP() << "RUNNER not set";
  ProcessResult r = runCrowd();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The line break right after the colon is the check: a disagreement adds the query and its
  // round, as in "mismatches: circle12", and the text no longer matches.
  EXPECT_NE(r.out.find("\nmismatches:\n"), std::string::npos) << r.out;
  // Guards against agreement on nothing: if every query gave noone, the line above would still
  // pass. Circle, position and place hits are counted, at most 3 in each of the 150 rounds, and
  // more than 100 of those 450 must find a dot.
  EXPECT_NE(r.out.find("\nfound enough: 1\n"), std::string::npos) << r.out;
}

}  // namespace
