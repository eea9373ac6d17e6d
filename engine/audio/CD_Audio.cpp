/*
 * Controls a CD drive by sending MCI text commands and reading the text answers. Commands go
 * through one sender, which can be replaced, and most answers land in one shared buffer that the
 * next command may overwrite, so each answer must be read before anything else is sent. The time
 * format is a setting of the device, not of a call: functions that work in milliseconds switch it
 * and go back to tmsf (track, minute, second, frame) before returning. Most operations check for a
 * disc first and give 0, false or no action without one.
 */
#include "engine/audio/CD_Audio.h"

#include <cstdio>
#include <cstring>

#include "Host/Media/Media.h"

namespace {

struct CDState {
  CDSendFn send = nullptr;
  char answer[20] = {};  // shared by every CD operation, as the device left it
};

CDState& cd() {
  static CDState s;
  return s;
}

void send(const std::string& command) {
  CDState& s = cd();
  (s.send ? s.send : Media_SendString)(command.c_str(), s.answer, sizeof s.answer);
}

// The limit is the whole buffer, so the terminator is compared too and a longer answer that merely
// starts with the text does not match.
bool answerIs(const char* text) { return std::strncmp(cd().answer, text, sizeof cd().answer) == 0; }

// The decimal digits at the start of a text (0 when there are none).
int32_t leadingNumber(const char* text, size_t limit) {
  int32_t n = 0;
  for (size_t i = 0; i < limit && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

size_t answerLength() { return strnlen(cd().answer, sizeof cd().answer); }

int32_t answerNumber() { return leadingNumber(cd().answer, answerLength()); }

// The two characters at an offset read as a number, when the answer is longer than minLength. The
// position answer is "tt:mm:ss:ff", so minutes start at offset 3 and seconds at offset 6.
int32_t answerPair(size_t at, size_t minLength) {
  if (answerLength() <= minLength) return 0;
  return leadingNumber(cd().answer + at, 2);
}

}  // namespace

// Null goes back to Media_SendString.
void CD_SetSender(CDSendFn s) { cd().send = s; }

void CD_Init() {
  send("close cdaudio");
  send("open cdaudio");
}

bool CD_Present() {
  send("open cdaudio");
  send("status cdaudio media present");
  return answerIs("true");
}

int32_t CD_Number() {
  send("open cdaudio");
  if (!CD_Present()) return 0;
  send("status cdaudio number of tracks");
  return answerNumber();
}

bool CD_Playing() {
  send("open cdaudio");
  if (!CD_Present()) return false;
  send("status cdaudio mode");
  return answerIs("playing");
}

// A stopped disc counts as paused as well.
bool CD_Paused() {
  send("open cdaudio");
  if (!CD_Present()) return false;
  send("status cdaudio mode");
  return answerIs("paused") || answerIs("stopped");
}

int32_t CD_Track() {
  send("open cdaudio");
  send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  send("status cdaudio position");
  // The track is the first two characters: "02:03:45:10" gives 2.
  return leadingNumber(cd().answer, answerLength() < 2 ? answerLength() : 2);
}

int32_t CD_Length() {
  send("open cdaudio");
  send("set cdaudio time format ms wait");
  int32_t n = 0;
  if (CD_Present()) {
    send("status cdaudio length wait");
    n = answerNumber();
  }
  send("set cdaudio time format tmsf wait");
  return n;
}

int32_t CD_TrackLength(int32_t track) {
  send("open cdaudio");
  // Without a disc CD_Number gives 0, so each track number is refused here.
  if (track <= 0 || track > CD_Number()) return 0;
  send("set cdaudio time format milliseconds wait");
  int32_t n = 0;
  if (CD_Present()) {
    send("status cdaudio length track " + std::to_string(track));
    n = answerNumber();
  }
  send("set cdaudio time format tmsf wait");
  return n;
}

int32_t CD_Position() {
  send("open cdaudio");
  send("set cdaudio time format milliseconds wait");
  int32_t n = 0;
  if (CD_Present()) {
    send("status cdaudio position");
    n = answerNumber();
  }
  send("set cdaudio time format tmsf wait");
  return n;
}

int32_t CD_TrackPosition() {
  send("open cdaudio");
  send("set cdaudio time format tmsf wait");
  if (!CD_Present()) return 0;
  send("status cdaudio position");
  // "02:03:45:10" gives 3 minutes and 45 seconds, so 225000 ms; frames are left out.
  int32_t minutes = answerPair(3, 4);
  int32_t seconds = answerPair(6, 7);
  return minutes * 60000 + seconds * 1000;
}

void CD_Play(int32_t first, int32_t last) {
  if (!CD_Present()) return;
  send("set cdaudio time format tmsf wait");
  if (last < first) return;
  if (first <= 0) first = 1;
  // MCI stops at the start of the "to" track, so the track after the last is named: 2 to 4 on a
  // disc of 10 sends "from 2 to 5". When last is the final track there is none after it, and play
  // runs to the end.
  if (last < CD_Number())
    send("play cdaudio from " + std::to_string(first) + " to " + std::to_string(last + 1));
  else
    send("play cdaudio from " + std::to_string(first));
}

void CD_Stop() {
  if (CD_Present()) send("stop cdaudio");
}

void CD_Pause() {
  if (CD_Present()) send("pause cdaudio");
}

void CD_Resume() {
  // Play without a start point goes on from the current position.
  if (CD_Present()) send("play cdaudio");
}

void CD_SetPosition(int32_t p) {
  if (!CD_Present()) return;
  send("set cdaudio time format milliseconds wait");
  // A playing disc goes on from the new place; otherwise the position is moved without starting
  // it.
  if (CD_Playing())
    send("play cdaudio from " + std::to_string(p));
  else
    send("seek cdaudio to " + std::to_string(p));
  send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t p) {
  if (!CD_Present() || CD_Track() <= 0) return;
  // On track 2, 225000 ms becomes "2:3:45"; parts of a second are dropped.
  std::string position = std::to_string(CD_Track()) + ":" + std::to_string(p / 60000) + ":" +
                         std::to_string((p % 60000) / 1000);
  send("set cdaudio time format tmsf wait");
  if (CD_Playing())
    send("play cdaudio from " + position);
  else
    send("seek cdaudio to " + position);
  send("set cdaudio time format tmsf");
}

void CD_OpenDoor() {
  send("open cdaudio");
  send("set cdaudio door open");
}

void CD_CloseDoor() {
  send("open cdaudio");
  send("set cdaudio door closed");
}

// Uses its own buffer, so the shared answer is left untouched and longer replies fit.
std::string MCI_Command(const char* command) {
  char answer[256] = {};
  CDState& s = cd();
  (s.send ? s.send : Media_SendString)(command ? command : "", answer, sizeof answer);
  // The length is bounded in case the answer fills the buffer without a terminator.
  return std::string(answer, strnlen(answer, sizeof answer));
}
