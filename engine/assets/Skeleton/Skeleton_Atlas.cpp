// Reading the atlas text form line by line, with every number checked.
#include "engine/assets/Skeleton/Skeleton_Atlas.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace SkeletonKit {

namespace {

// Reads an atlas text into pages and regions in one pass, then completes the regions once the
// pages have been through the loader. The loop sorts each line by its colon and by what came
// before it: a line without a colon opens a page or a region, and a field goes to the open region
// or, when none is open, to the page. Regions are checked last because a page may get its size
// from the loader. Each refusal goes through fail, which writes the error text and gives a null
// atlas.
constexpr int32_t kMaxSide = 1 << 16;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One whole integer in -kMaxSide..kMaxSide.
bool parseInt(std::string_view s, int32_t* out) {
  s = trim(s);
  if (s.empty() || s.size() > 12) return false;
  // strtol needs a terminated string, which a view into the text is not, so the number is copied
  // out first.
  std::string text(s);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // *end catches a tail such as the "px" of "12px". The bound of 65536 also keeps the later sums x
  // + w within 131072, far from overflowing int32_t.
  if (errno || *end || v < -kMaxSide || v > kMaxSide) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Splits at the first comma, so "1, 2, 3" fails: the second part "2, 3" is not one whole number.
// When only the second part is bad, a has already been written.
bool parsePair(std::string_view s, int32_t* a, int32_t* b) {
  size_t comma = s.find(',');
  return comma != std::string_view::npos && parseInt(s.substr(0, comma), a) && parseInt(s.substr(comma + 1), b);
}

void setCoordinates(AtlasRegion& r) {
  const AtlasPage& p = *r.page;
  if (p.width <= 0 || p.height <= 0) return;
  // A turned region covers its height across the page and its width down it. Turned, 10 x 20 at
  // (4, 8) in a 64 x 64 page covers 20 x 10, so u2 = 24 / 64 = 0.375 and v2 = 18 / 64 = 0.28125.
  int32_t w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
  r.u = static_cast<float>(r.x) / p.width;
  r.v = static_cast<float>(r.y) / p.height;
  r.u2 = static_cast<float>(r.x + w) / p.width;
  r.v2 = static_cast<float>(r.y + h) / p.height;
}

// Hands out lines as views into the text without copying, so the text must outlive the reader.
// number is the line last returned, counted from 1.
class Reader {
 public:
  Reader(const char* text, size_t length) : rest(text ? std::string_view(text, length) : std::string_view()) {}
  // The next line, false at the end.
  bool next(std::string_view* line, bool* indented) {
    if (rest.empty()) return false;
    size_t end = rest.find('\n');
    std::string_view l = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    *indented = !l.empty() && (l.front() == ' ' || l.front() == '\t');
    *line = trim(l);
    ++number;
    return true;
  }
  int32_t number = 0;

 private:
  std::string_view rest;
};

// Records why the text was refused; gives no atlas.
std::unique_ptr<Atlas> fail(std::string* error, int32_t line, const std::string& what) {
  if (error) *error = line > 0 ? "atlas line " + std::to_string(line) + ": " + what : "atlas: " + what;
  return nullptr;
}

}  // namespace

std::unique_ptr<Atlas> Atlas::FromText(const char* text, size_t length, const std::string& folder,
                                       const PageLoader& loader, std::string* error) {
  auto atlas = std::make_unique<Atlas>();
  Reader reader(text, length);
  std::string_view line;
  bool indented = false, pageNext = true;
  AtlasPage* page = nullptr;
  AtlasRegion* region = nullptr;
  // Runs parallel to the regions, so that a missing size can be told from a given "0, 0".
  std::vector<bool> sizeGiven;
  while (reader.next(&line, &indented)) {
    if (line.empty()) {
      pageNext = true;
      region = nullptr;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      if (pageNext) {
        atlas->pages.push_back(std::make_unique<AtlasPage>());
        page = atlas->pages.back().get();
        page->name = std::string(line);
        region = nullptr;
        pageNext = false;
      } else {
        AtlasRegion r;
        r.name = std::string(line);
        r.page = page;
        atlas->regions.push_back(r);
        // Taken anew after each push_back, since growth may move the regions. Pages are held by
        // pointer, so r.page stays valid.
        region = &atlas->regions.back();
        sizeGiven.push_back(false);
      }
      continue;
    }
    if (!page) return fail(error, reader.number, "a field before any page");
    std::string_view key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    int32_t a = 0, b = 0;
    if (!region) {
      if (key == "size") {
        if (!parsePair(value, &a, &b) || a < 0 || b < 0) return fail(error, reader.number, "bad page size");
        page->width = a, page->height = b;
      }
      continue;
    }
    if (key == "rotate") {
      if (value == "true" || value == "90") region->rotate = true;
      else if (value == "false" || value == "0") region->rotate = false;
      else return fail(error, reader.number, "bad rotate");
    } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
      if (!parsePair(value, &a, &b)) return fail(error, reader.number, "bad number pair");
      if (key != "offset" && (a < 0 || b < 0)) return fail(error, reader.number, "negative size");
      if (key == "xy") region->x = a, region->y = b;
      if (key == "size") region->width = a, region->height = b, sizeGiven.back() = true;
      if (key == "orig") region->originalWidth = a, region->originalHeight = b;
      if (key == "offset") region->offsetX = a, region->offsetY = b;
    } else if (key == "index") {
      if (!parseInt(value, &a)) return fail(error, reader.number, "bad index");
    }
  }
  if (atlas->pages.empty()) return fail(error, reader.number, "no page");
  // Runs before the region checks so that a size filled in by the loader counts in them.
  for (auto& p : atlas->pages)
    if (loader) loader(*p, folder + p->name);
  for (size_t i = 0; i < atlas->regions.size(); ++i) {
    AtlasRegion& r = atlas->regions[i];
    if (!sizeGiven[i]) return fail(error, 0, "region without size: " + r.name);
    if (r.originalWidth == 0 && r.originalHeight == 0) r.originalWidth = r.width, r.originalHeight = r.height;
    int32_t w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
    // While the page size is still unknown there is nothing to check against, and setCoordinates
    // leaves the coordinates at 0.
    if (r.page->width > 0 && r.page->height > 0 && (r.x + w > r.page->width || r.y + h > r.page->height))
      return fail(error, 0, "region outside its page: " + r.name);
    setCoordinates(r);
  }
  return atlas;
}

std::unique_ptr<Atlas> Atlas::Single(const AtlasPage& page, const AtlasRegion& region) {
  auto atlas = std::make_unique<Atlas>();
  atlas->pages.push_back(std::make_unique<AtlasPage>(page));
  atlas->regions.push_back(region);
  // The copied region still holds the caller's page pointer; it must point to the atlas's own
  // copy.
  atlas->regions.back().page = atlas->pages.back().get();
  return atlas;
}

// Compares exact names in order, so the first of several equal names wins.
const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace SkeletonKit
