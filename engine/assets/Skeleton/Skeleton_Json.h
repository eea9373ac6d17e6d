// Reading skeleton data from its JSON text. The text is an object:
//   "bones":  [{"name", "parent" (an earlier bone), "x", "y", "rotation", "scaleX", "scaleY", "length"}]
//   "slots":  [{"name", "bone", "color" ("rrggbbaa" hex), "attachment"}]        (draw order)
//   "skins":  {skin name: {slot name: {attachment name: {"type": "region" (default) or "boundingbox",
//              region: "name" (the atlas region, default the attachment name), "x", "y", "rotation",
//              "scaleX", "scaleY", "width", "height" (default: the region's size);
//              boundingbox: "vertices": [x, y, ...] (3 points or more)}}}}
//   "animations": {name: {"bones": {bone: {"rotate": [{"time", "angle", "curve"}],
//                                          "translate"/"scale": [{"time", "x", "y", "curve"}]}},
//                         "slots": {slot: {"attachment": [{"time", "name" (null clears)}],
//                                          "color": [{"time", "color", "curve"}]}}}}
// A "curve" is "linear" (the default), "stepped", or [cx1, cy1, cx2, cy2] of a bezier. Angles are degrees,
// y points up. The skin named "default" is the default skin. Every name must resolve, key times must be
// finite and ascending, and numbers finite; anything else fails the read with an error text.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/Skeleton/Skeleton_Data.h"

namespace SkeletonKit {

class Atlas;

// Null and an error text on failure; region attachments find their regions in the atlas.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, const Atlas& atlas,
                                               std::string* error);

}  // namespace SkeletonKit
