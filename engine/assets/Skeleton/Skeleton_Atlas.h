// Texture atlases of skeleton sprites: pages (one image each) holding named rectangular regions.
//
// The text form, one item per line (blank lines separate pages; a line of its own names the next page or
// region; "key: value" lines give its fields, values separated by commas):
//   page.png                page name: the image file, relative to the atlas's folder
//   size: 64, 64            page size in pixels (0, 0 or absent: the image's own size)
//   format/filter/repeat    accepted and ignored
//   head                    region name
//     rotate: false         true (or 90): stored turned a quarter clockwise in the page
//     xy: 0, 0              top-left corner in the page
//     size: 16, 16          size in the page (before turning)
//     orig: 16, 16          untrimmed size (default: size)
//     offset: 0, 0          trimmed part's corner from the untrimmed bottom-left (default 0, 0)
//     index: -1             accepted and ignored
// Every number is checked: a region outside its page, a negative size or a malformed line fails the read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SkeletonKit {

struct AtlasPage {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  int32_t texture = -1;  // the host's texture id, -1 for none
};

struct AtlasRegion {
  std::string name;
  AtlasPage* page = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;  // in the page, width and height as drawn (before turning)
  int32_t originalWidth = 0, originalHeight = 0;
  int32_t offsetX = 0, offsetY = 0;
  bool rotate = false;
  float u = 0, v = 0, u2 = 0, v2 = 0;  // texture coordinates of the page rectangle
};

// Makes the texture of a page: sets texture, and width and height when the page gave none.
using PageLoader = std::function<void(AtlasPage& page, const std::string& path)>;

class Atlas {
 public:
  // Reads the text; pages are loaded through the loader with "folder + page name". Null and an error
  // text on failure.
  static std::unique_ptr<Atlas> FromText(const char* text, size_t length, const std::string& folder,
                                         const PageLoader& loader, std::string* error);
  // A one-page, one-region atlas made by the program.
  static std::unique_ptr<Atlas> Single(const AtlasPage& page, const AtlasRegion& region);

  const AtlasRegion* FindRegion(const std::string& name) const;
  const std::vector<std::unique_ptr<AtlasPage>>& Pages() const { return pages; }
  const std::vector<AtlasRegion>& Regions() const { return regions; }

 private:
  std::vector<std::unique_ptr<AtlasPage>> pages;
  std::vector<AtlasRegion> regions;
};

}  // namespace SkeletonKit
