// Asynchronous requests: work that finishes after the script call that asked for it (HTTP transfers,
// images from addresses, dialogs, buffer group saves and loads, store and platform replies). Each is one
// record in a single request list, newest first. Once per frame the game thread pumps the list: a
// finished request describes its outcome in a fresh map named by async_load, raises its asynchronous
// event on the listening instances and is deleted.
//
// Only the game thread links, unlinks and deletes records. Worker threads write only the fields of their
// own record that are marked as theirs; the fields both sides read while a worker runs are atomic.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class CDS_Map;

// The other-event numbers (event type 7) that asynchronous work raises.
enum AsyncEventType : int32_t {
  ASYNC_EVENT_IMAGE_LOADED = 60,  // "Image Loaded"
  ASYNC_EVENT_SOUND_LOADED = 61,  // "Sound Loaded"
  ASYNC_EVENT_HTTP = 62,          // "HTTP"
  ASYNC_EVENT_DIALOG = 63,        // "Dialog"
  ASYNC_EVENT_IAP = 66,           // "IAP"
  ASYNC_EVENT_CLOUD = 67,         // "Cloud"
  ASYNC_EVENT_NETWORKING = 68,    // "Networking"
  ASYNC_EVENT_STEAM = 69,         // "Steam"
  ASYNC_EVENT_SOCIAL = 70,        // "Social"
  ASYNC_EVENT_PUSH = 71,          // "Push"
  ASYNC_EVENT_SAVE_LOAD = 72,     // "Save-Load"
};
// The lowest number that the pump raises; a result callback returning less raises nothing.
inline constexpr int32_t ASYNC_EVENT_FIRST = 60;

// Request states.
enum AsyncRequestState : int32_t {
  ASYNC_STATE_CREATED = 1,       // created, or a waiting transfer being started
  ASYNC_STATE_HEADERS = 3,       // response head read; body arriving
  ASYNC_STATE_OPENED = 5,        // transfer request opened (GET, form POST, full request "GET")
  ASYNC_STATE_OPENED_POST = 6,   // transfer request opened for a full request "POST"
  ASYNC_STATE_DONE = 7,          // complete: the pump reports and deletes it
  ASYNC_STATE_WAITING_POST = 8,  // form POST waiting for a transfer slot
  ASYNC_STATE_WAITING_GET = 9,   // GET or full request waiting for a transfer slot
};

struct HTTP_REQ_CONTEXT;
// Fills the event map (DS_MapCreateFromEntries, with at least "id" and "status"), stores its index through
// asyncLoad and returns the event number to raise (below 60: none).
using AsyncResultCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);
// Frees what the kind owns besides the record (run after the result).
using AsyncCleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);
// The per-frame work of kinds that complete on the game thread; sets state 7 when done.
using AsyncProcessCallback = void (*)(HTTP_REQ_CONTEXT* request);

// One pending request; every kind derives from it. Records come from the memory manager.
struct HTTP_REQ_CONTEXT {
  // Fills the fields (data of dataSize bytes, every byte 0xFF, when dataSize > 0), takes the next id,
  // copies the URL and pushes the record at the head of the request list.
  HTTP_REQ_CONTEXT(const char* url, int32_t dataSize, AsyncResultCallback onResult,
                   AsyncCleanupCallback onCleanup, void* target);
  // Frees data, url and the response-header map (Destroy).
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Builds the response-header map from raw header text (game thread only): lines split at CR and LF,
  // each split at its first ": " into a string key and value, the first of a repeated key kept; lines
  // without ": " skipped. Nothing for a null text.
  void ParseResponseHeaders(const char* text);

  HTTP_REQ_CONTEXT* next = nullptr;
  bool active = true;                 // the pump and the queue skip a record whose flag is false
  std::atomic<int32_t> state{ASYNC_STATE_CREATED};
  AsyncResultCallback onResult = nullptr;
  AsyncCleanupCallback onCleanup = nullptr;
  AsyncProcessCallback onProcess = nullptr;
  void* target = nullptr;             // opaque; handed to onResult
  char* url = nullptr;                // owned copy; null when none
  int32_t id = 0;
  int32_t status = 200;               // HTTP status code, or the kind's result value
  int32_t headerMap = -1;             // DS index of the response-header map; -1 when none
  uint8_t* data = nullptr;            // dataSize bytes of tracked memory; null when the size is 0
  int32_t dataSize = 0;
  std::atomic<int32_t> received{0};         // bytes stored in data
  std::atomic<int32_t> contentLength{-1};   // announced by the server; -1 when unknown
  uint64_t madeInPumpRun = 0;               // the pump run under way at creation (0: none); the pump's own

 protected:
  // The base part of every destructor.
  void Destroy();

 private:
  CDS_Map* m_headerMapObject = nullptr;  // the map made for headerMap
  uint64_t m_headerMapSerial = 0;        // its serial, so a map that replaced it in the slot is never freed
};

// The head of the request list (newest first); null when empty.
HTTP_REQ_CONTEXT* Async_RequestList();
// The id the next record will take (creators that hand the id to a script read it first).
int32_t Async_PeekRequestId();
// Unlinks a record from the request list and deletes it; a record not in the list is left alone. A
// transfer whose thread still runs is told to stop and is deleted once its thread has ended.
void LoadSave_RemoveRequest(HTTP_REQ_CONTEXT* request);

// The built-in variable async_load: the DS index of the map of the asynchronous event being run; -1 at
// every other time.
int32_t Async_GetLoad();
void Async_SetLoad(int32_t index);

// Watches every asynchronous event the pump raises: called right after the event with its number and the
// map index it ran with (the map still exists). Null removes it; returns the previous observer.
using AsyncEventObserver = void (*)(int32_t eventNumber, int32_t asyncLoad);
AsyncEventObserver Async_SetEventObserver(AsyncEventObserver observer);

// Stops and joins every transfer thread and deletes every record (cleanup callbacks run; no results, no
// events); async_load becomes -1 (shut-down and tests). Request ids keep counting.
void Async_Shutdown();
