// Sprites added and replaced from image files in the two roots and from http:// addresses served by a
// small server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>

#include "support/LoopbackListener.h"
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_AsyncPump.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "core/files/PolicyFixture.h"
#include "support/BuiltInCaller.h"

namespace {

using Bytes = std::string;

// Makes PNG images in memory, puts them in the game and save folders or behind a local HTTP
// server, and checks what adding and replacing sprites does with them. File calls give their
// result at once. Calls with an address only start a request: Wait then pumps the request list
// until the observer has copied the event's map into gAnswers, and the sprite is examined after
// that. The server answers on its own thread, while requests are processed on the test's thread.
void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
  static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), n);
}
// Memory needs no flushing, but with a null function libpng would use its default one, which
// treats the io pointer as a FILE.
void pngFlush(png_structp) {}

// An RGBA PNG of w x h: opaque red where x < solidWidth, clear elsewhere.
Bytes makePng(int w, int h, int solidWidth) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failed encode frees both structs and returns
  // an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int x = 0; x < w; ++x) {
    bool solid = x < solidWidth;
    // Only red and alpha are set, the rest stays 0: a solid pixel is 255, 0, 0, 255 and a clear
    // one is four zeros.
    row[x * 4] = solid ? 255 : 0;
    row[x * 4 + 3] = solid ? 255 : 0;
  }
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Answers /img.png with a 4 x 2 PNG, /junk with bytes no decoder takes and anything else with 404.
class ImageServer {
 public:
  ImageServer() : m_png(makePng(4, 2, 2)) {
    // The socket is listening and the port is known before the thread starts, so a request made
    // right after construction is not refused.
    m_fd = OpenLoopbackListener(&m_port);
    m_thread = std::thread([this] { run(); });
  }
  // The thread must be joined before the socket is closed, because it polls and accepts on that
  // descriptor until it sees the stop flag.
  ~ImageServer() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      // The 20 ms limit lets the loop look at the stop flag even when nobody connects.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      serve(c);
      close(c);
    }
  }
  void serve(int c) {
    std::string raw;
    char chunk[2048];
    // A request may arrive in several pieces, so reading goes on until the blank line that ends
    // the headers. A client that sends nothing for two seconds or hangs up gets no answer.
    while (raw.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      raw.append(chunk, static_cast<size_t>(n));
    }
    // The path lies between the first two spaces: GET /img.png HTTP/1.1 gives /img.png.
    size_t p1 = raw.find(' ') + 1;
    std::string path = raw.substr(p1, raw.find(' ', p1) - p1);
    std::string status = "200 OK", body;
    if (path == "/img.png") {
      body = m_png;
    } else if (path == "/junk") {
      body = "not an image at all";
    } else {
      status = "404 Not Found";
      body = "gone";
    }
    std::string answer = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
    // Without MSG_NOSIGNAL, a client that has already closed its end could raise SIGPIPE and end
    // the whole test program.
    send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  Bytes m_png;
  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

using Answer = std::map<std::string, std::string>;
std::vector<Answer> gAnswers;

// Keeps a copy of the event's map as text, since the tests read it after the event is over. Events
// with another number, or without a map, are ignored.
void observe(int32_t number, int32_t asyncLoad) {
  if (number != 60) return;
  CDS_Map* map = DS_MapAt(asyncLoad);
  if (!map) return;
  Answer a;
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    const SValue& v = e->value;
    // Numbers are cut to whole ones before they become text, so a status compares as 200 or -1
    // without decimals.
    a[e->key.value.text] = Value_Kind(&v) == KIND_STRING ? std::string(v.value.text ? v.value.text : "")
                                                          : std::to_string(static_cast<int64_t>(v.value.real));
  }
  gAnswers.push_back(a);
}

class SpriteFiles : public PolicyFixture {
 protected:
  void SetUp() override {
    PolicyFixture::SetUp();
    gAnswers.clear();
    m_previous = Async_SetEventObserver(observe);
    Sprite_Init();
  }
  void TearDown() override {
    Async_Shutdown();
    Async_SetEventObserver(m_previous);
    DS_FreeAll();
    Sprite_Init();
    PolicyFixture::TearDown();
  }
  void write(const std::string& path, const Bytes& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Pumps the request list until an answer arrived (at most ten seconds).
  Answer Wait() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gAnswers.empty() && std::chrono::steady_clock::now() < end) {
      Async_ProcessRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(gAnswers.empty()) << "no answer";
    Answer a = gAnswers.empty() ? Answer{} : gAnswers.front();
    // Emptying the list makes the next Wait hold out for a new answer instead of returning this
    // one again.
    gAnswers.clear();
    return a;
  }
  // As a member, the server is built before SetUp and destroyed after TearDown, so it is still
  // there while Async_Shutdown runs.
  ImageServer server;

 private:
  AsyncEventObserver m_previous = nullptr;
};

TEST_F(SpriteFiles, AddAndReplaceFromEitherRoot) {
  // The strip is 8 pixels wide and is cut into two frames of 4; its solid pixels are columns 0 to
  // 2.
  write(game + "/strip.png", makePng(8, 2, 3));
  write(save + "/small.png", makePng(2, 2, 1));
  // The bytes begin like a PNG signature but do not complete it, so the file is found and then
  // fails to decode.
  write(game + "/broken.png", "\x89PNG not really");
  int32_t a = Sprite_Add("strip.png", 2, true, false, false, true, 1, 0);
  ASSERT_GE(a, 0);
  const CSprite* s = Sprite_Get(a);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->height, 2);
  EXPECT_EQ(s->xorigin, 1);
  int32_t missing = Sprite_Add("nothing.png", 1, true, false, false, true, 0, 0);
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(Sprite_Add("broken.png", 1, true, false, false, true, 0, 0), -1);
  // The next free index follows a directly, so neither failed add used one up.
  EXPECT_EQ(Sprite_AddEmpty(), a + 1) << "failed adds leave no entry";

  EXPECT_TRUE(Sprite_Replace(a, "small.png", 1, true, false, false, true, 0, 0)) << "read from the save area";
  EXPECT_EQ(Sprite_Get(a)->width, 2);
  EXPECT_FALSE(Sprite_Replace(a, "nothing.png", 1, true, false, false, true, 0, 0));
  EXPECT_FALSE(Sprite_Replace(a + 5, "small.png", 1, true, false, false, true, 0, 0));

  int32_t alpha = Sprite_AddAlpha("strip.png", 1, true, true, 0, 0);
  ASSERT_GE(alpha, 0);
  // The box's right edge is inclusive: solid columns 0, 1 and 2 of the uncut strip give 2, not 3.
  EXPECT_EQ(Sprite_Get(alpha)->bbox.right, 2) << "the image's own alpha makes the box";
}

TEST_F(SpriteFiles, AddFromAnAddress) {
  std::string url = server.url("/img.png");
  int32_t index = Sprite_Add(url.c_str(), 2, true, false, false, true, 0, 0);
  ASSERT_GE(index, 0);
  // The index is handed out at once and the sprite is filled in later, so scripts can hold it
  // while the request runs.
  EXPECT_EQ(Sprite_Get(index)->frameCount, 0) << "empty until the answer arrives";
  Answer a = Wait();
  EXPECT_EQ(a["filename"], url);
  EXPECT_EQ(a["id"], std::to_string(index));
  EXPECT_EQ(a["http_status"], "200");
  EXPECT_EQ(a["status"], "0");
  // The frame count given to Sprite_Add is applied when the answer arrives: the served image, 4
  // pixels wide, becomes two frames of 2.
  EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
  EXPECT_EQ(Sprite_Get(index)->width, 2);

  // The call returns false although the sprite exists, yet the request is still sent: its 404 is
  // picked up by the next Wait.
  EXPECT_FALSE(Sprite_Replace(index, server.url("/missing").c_str(), 1, true, false, false, true, 0, 0));
  a = Wait();
  EXPECT_EQ(a["http_status"], "404");
  EXPECT_EQ(a["status"], "-1");
  EXPECT_EQ(Sprite_Get(index)->frameCount, 2) << "a failed answer changes nothing";
}

TEST_F(SpriteFiles, UndecodableAnswersReportFailure) {
  int32_t index = Sprite_Add(server.url("/junk").c_str(), 1, true, false, false, true, 0, 0);
  Answer a = Wait();
  // The two fields are separate: http_status tells how the transfer went, status whether the
  // sprite could be made from the body.
  EXPECT_EQ(a["http_status"], "200");
  EXPECT_EQ(a["status"], "-1") << "a body that does not decode is not a success";
  EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
  EXPECT_NE(console.text.find("Failed to decode data in Sprite_Add " + server.url("/junk")), std::string::npos);
}

}  // namespace
