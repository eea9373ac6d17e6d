/*
 * Parses text commands and turns them into calls on an installed music player. A command is split
 * into words, its verb is checked, and then it either opens a file or acts on one already open
 * under its alias. Opening decodes the whole file to memory before the player sees it, so later
 * commands need only the player's handle. The table of open files and the current player live in
 * one shared state with no locking, so callers must not use it from several threads at once.
 */
#include "Host/Media/Media.h"

#include <mpg123.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The handle comes from the installed player and means something only to that player.
struct OpenFile {
  void* handle = nullptr;
};

struct MediaState {
  // Borrowed, not owned; null until a player is installed.
  const MediaPlayer* player = nullptr;
  std::map<std::string, OpenFile> files;  // by lower-case alias
};

MediaState& state() {
  static MediaState s;
  return s;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 are where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of a command; a double-quoted word keeps its blanks.
std::vector<std::string> words(const char* command) {
  std::vector<std::string> out;
  const char* p = command;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string w;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') w += *p++;
      // A missing closing quote is tolerated, and the word then runs to the end of the command. An
      // empty pair of quotes still counts as a word.
      if (*p == '"') ++p;
    } else {
      while (*p && *p != ' ' && *p != '\t') w += *p++;
    }
    out.push_back(w);
  }
  return out;
}

void answerText(const char* text, char* answer, size_t size) {
  if (answer && size > 0) std::snprintf(answer, size, "%s", text);
}

// Decodes a whole MP3 file into 16-bit interleaved samples.
bool decodeMp3(const std::string& path, std::vector<int16_t>* samples, int* channels, long* rate) {
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return false;
  bool ok = false;
  int encoding = 0;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_getformat(h, rate, channels, &encoding) == MPG123_OK &&
      *channels >= 1 && *channels <= 2) {
    // Clearing the format table and allowing just the file's own rate and channel count in 16 bits
    // keeps the output layout fixed for the whole decode.
    mpg123_format_none(h);
    mpg123_format(h, *rate, *channels, MPG123_ENC_SIGNED_16);
    unsigned char chunk[16384];
    for (;;) {
      size_t done = 0;
      int r = mpg123_read(h, chunk, sizeof chunk, &done);
      const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
      // The byte count is halved to get samples, so a full chunk of 16384 bytes adds 8192. This
      // happens before the result is examined, so data delivered along with a final code is kept.
      samples->insert(samples->end(), s, s + done / 2);
      // A format notice is not an error; decoding simply goes on.
      if (r == MPG123_NEW_FORMAT) continue;
      // Just a regular end of stream counts as success; a decoding error rejects the file even if
      // samples were already collected.
      if (r != MPG123_OK) {
        ok = r == MPG123_DONE;
        break;
      }
    }
    mpg123_close(h);
  }
  mpg123_delete(h);
  return ok && !samples->empty();
}

int openFile(const std::vector<std::string>& w) {
  // open "path" type mpegvideo alias NAME
  if (w.size() < 2) return kMediaErrMissingParameter;
  // Without an alias clause the lower-cased path itself is the name later commands must use.
  std::string path = w[1], alias = lower(w[1]);
  // Stops one short of the end because a keyword needs a following word. Other words, such as the
  // type clause, are skipped, and a repeated alias lets the last one win.
  for (size_t i = 2; i + 1 < w.size(); ++i) {
    std::string key = lower(w[i]);
    if (key == "alias") alias = lower(w[i + 1]);
  }
  if (lower(path) == "cdaudio") return kMediaErrCannotLoadDriver;
  MediaState& s = state();
  // Replacing an existing entry would lose its handle without closing it.
  if (s.files.count(alias)) return kMediaErrDeviceOpen;
  if (!s.player) return kMediaErrCannotLoadDriver;
  std::vector<int16_t> samples;
  int channels = 0;
  long rate = 0;
  if (!decodeMp3(path, &samples, &channels, &rate)) return kMediaErrFileNotFound;
  // The player counts frames, not samples: 88200 stereo samples are 44100 frames. The buffer dies
  // when this function returns, so the player must not keep the pointer.
  void* handle = s.player->open(samples.data(), samples.size() / channels, channels, rate);
  if (!handle) return kMediaErrCannotLoadDriver;
  s.files[alias] = OpenFile{handle};
  return 0;
}

// Expects at least two words, which Media_SendString checks first.
int fileCommand(const std::string& verb, const std::vector<std::string>& w, char* answer, size_t size) {
  MediaState& s = state();
  auto it = s.files.find(lower(w[1]));
  if (it == s.files.end()) return kMediaErrInvalidDeviceName;
  void* h = it->second.handle;
  // The player cannot be null here: files are added only while one is installed, and changing it
  // closes them all.
  const MediaPlayer& p = *s.player;
  // The remaining words are joined with single blanks in lower case, so phrases such as "to start"
  // compare as one string whatever the original spacing.
  std::string rest;
  for (size_t i = 2; i < w.size(); ++i) {
    if (i > 2) rest += ' ';
    rest += lower(w[i]);
  }
  if (verb == "play") {
    if (!rest.empty() && rest != "repeat") return kMediaErrUnrecognizedKeyword;
    p.play(h, rest == "repeat");
  } else if (verb == "stop") {
    p.stop(h);
  } else if (verb == "pause") {
    p.pause(h);
  } else if (verb == "resume") {
    p.resume(h);
  } else if (verb == "seek") {
    if (rest != "to start") return kMediaErrUnrecognizedKeyword;
    p.rewind(h);
  } else if (verb == "close") {
    p.close(h);
    s.files.erase(it);
  } else if (verb == "set") {
    // These settings are accepted for compatibility with the command syntax and change nothing.
    if (rest != "time format milliseconds" && rest != "time format ms" && rest != "seek exactly on")
      return kMediaErrUnrecognizedKeyword;
  } else if (verb == "status") {
    if (rest != "mode") return kMediaErrUnrecognizedKeyword;
    int m = p.mode(h);
    answerText(m == 1 ? "playing" : m == 2 ? "paused" : "stopped", answer, size);
  } else if (verb == "setaudio") {
    // The full form has five words: "setaudio music volume to 500" sets 0.5. Text that is not a
    // number reads as 0, and values are clamped to 0 to 1000.
    if (w.size() != 5 || lower(w[2]) != "volume" || lower(w[3]) != "to") return kMediaErrUnrecognizedKeyword;
    long v = std::strtol(w[4].c_str(), nullptr, 10);
    if (v < 0) v = 0;
    if (v > 1000) v = 1000;
    p.setVolume(h, static_cast<float>(v) / 1000.0f);
  } else {
    // Reached by info, capability and sysinfo, which pass the verb check but have no action on an
    // open file.
    return kMediaErrUnrecognizedCommand;
  }
  return 0;
}

}  // namespace

// The order of the checks decides which error wins: an unknown verb is reported before a missing
// parameter, so "jump" alone gives 261 and "play" alone gives 273.
int Media_SendString(const char* command, char* answer, size_t answerSize) {
  if (!command) return kMediaErrUnrecognizedCommand;
  std::vector<std::string> w = words(command);
  if (w.empty()) return kMediaErrUnrecognizedCommand;
  std::string verb = lower(w[0]);
  if (verb == "open") return openFile(w);
  static const char* const kVerbs[] = {"play", "stop", "pause", "resume", "seek",    "close",
                                       "set",  "status", "setaudio", "info", "capability", "sysinfo"};
  bool known = false;
  for (const char* v : kVerbs) known = known || verb == v;
  if (!known) return kMediaErrUnrecognizedCommand;
  if (w.size() < 2) return kMediaErrMissingParameter;
  if (lower(w[1]) == "cdaudio") return kMediaErrInvalidDeviceName;
  return fileCommand(verb, w, answer, answerSize);
}

bool Media_GetErrorString(int code, char* text, size_t size) {
  const char* t = nullptr;
  switch (code) {
    case kMediaErrUnrecognizedKeyword: t = "The command contains an unrecognized keyword."; break;
    case kMediaErrUnrecognizedCommand: t = "The command is not recognized."; break;
    case kMediaErrInvalidDeviceName: t = "The device is not open or is not recognized."; break;
    case kMediaErrCannotLoadDriver: t = "The device driver cannot be loaded."; break;
    case kMediaErrMissingParameter: t = "The command is missing a parameter."; break;
    case kMediaErrFileNotFound: t = "The file cannot be found or played."; break;
    case kMediaErrDeviceOpen: t = "The alias is already in use."; break;
    default: break;
  }
  answerText(t ? t : "", text, size);
  return t != nullptr;
}

void Media_CloseAll() {
  MediaState& s = state();
  for (auto& f : s.files)
    if (s.player) s.player->close(f.second.handle);
  s.files.clear();
}

// The old player must close its own handles before the pointer changes. Installing the same player
// again also closes every file.
void Media_SetPlayer(const MediaPlayer* player) {
  Media_CloseAll();
  state().player = player;
}
