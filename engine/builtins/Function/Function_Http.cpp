// The HTTP built-ins: requests started through the asynchronous request list and their results, which
// the asynchronous pump hands to the "HTTP" event (62) as the async_load map.
//
// A transfer that completed reports status 0, its body empty or not. A file download is written only
// from a whole answer with a success status (2xx): an error page or a cut transfer leaves the file as it
// was and reports status -1. A text or buffer answer that failed before any data arrived, was cut short,
// or was refused for passing the body limit, reports status -1 too, with the bytes that arrived.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

bool isHttpAddress(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// Whether the transfer read its whole answer.
bool transferComplete(const HTTP_REQ_CONTEXT* request) {
  auto* http = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
  return !http->errorText;
}

// The body's length: a whole answer counts the 0 byte the transfer put after it.
int32_t bodyLength(const HTTP_REQ_CONTEXT* request) {
  int32_t received = request->received.load();
  if (transferComplete(request) && received > 0) --received;
  return received;
}

// "status" of a body reply: 0 for a whole reply, an empty body included; -1 for a transfer that failed
// before any data arrived, was cut short or was refused as too large, whatever its bytes.
double replyStatus(const HTTP_REQ_CONTEXT* request) { return transferComplete(request) ? 0.0 : -1.0; }

// The body as text, cut at its first zero byte: the data block itself, taken from the record without a
// copy (a 0 byte always follows the body). Null for no body.
char* takeBodyText(HTTP_REQ_CONTEXT* request) {
  int32_t length = bodyLength(request);
  if (!request->data || length <= 0 || length >= request->dataSize) return nullptr;
  char* text = reinterpret_cast<char*>(request->data);
  text[length] = 0;
  request->data = nullptr;
  request->dataSize = 0;
  return text;
}

int32_t onTextResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  double status = replyStatus(request);
  char* body = takeBodyText(request);
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(request->id), nullptr},
      {"url", 0.0, request->url ? request->url : ""},
      {"result", 0.0, "", body},
      {"http_status", static_cast<double>(request->status), nullptr},
      {"response_headers", static_cast<double>(request->headerMap), nullptr},
      {"status", status, nullptr},
  });
  return ASYNC_EVENT_HTTP;
}

bool writeBody(const char* path, const HTTP_REQ_CONTEXT* request) {
  if (!transferComplete(request) || request->status < 200 || request->status > 299) return false;
  return File_ReplaceWhole(path, request->data, static_cast<size_t>(bodyLength(request)));
}

// On the transfer's thread: the file is written there, so a large download never holds up a frame, and
// the body is let go at once.
void writeDownload(HTTP_REQ_CONTEXT_WIN32* request) {
  const char* path = static_cast<const char*>(request->target);
  request->endResult = path && writeBody(path, request) ? 1 : 0;
  MEM_FREE(request->data);
  request->data = nullptr;
  request->dataSize = 0;
}

int32_t onFileResult(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad) {
  const char* path = static_cast<const char*>(target);
  bool written = static_cast<HTTP_REQ_CONTEXT_WIN32*>(request)->endResult == 1;
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(request->id), nullptr},
      {"url", 0.0, request->url ? request->url : ""},
      {"result", 0.0, path ? path : ""},
      {"http_status", static_cast<double>(request->status), nullptr},
      {"response_headers", static_cast<double>(request->headerMap), nullptr},
      {"status", written ? 0.0 : -1.0, nullptr},
  });
  return ASYNC_EVENT_HTTP;
}

void freePath(HTTP_REQ_CONTEXT* request) {
  MEM_FREE(request->target);
  request->target = nullptr;
}

// The target of a buffer download is the buffer's index, looked up again when the answer arrives.
int32_t onBufferResult(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad) {
  int32_t length = bodyLength(request);
  IBuffer* buffer = Buffer_Get(static_cast<int32_t>(reinterpret_cast<intptr_t>(target)));
  double position = 0;
  if (buffer) {
    if (length > 0 && request->data) {
      int32_t end = CopyMemoryToBuffer(buffer, request->data, length, 0, length, buffer->position, true, false, false);
      if (end > 0) buffer->position = end;
    }
    position = buffer->position;
  }
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(request->id), nullptr},
      {"url", 0.0, request->url ? request->url : ""},
      {"result", position, nullptr},
      {"http_status", static_cast<double>(request->status), nullptr},
      {"response_headers", static_cast<double>(request->headerMap), nullptr},
      {"contentLength", static_cast<double>(length), nullptr},
      {"sizeDownloaded", static_cast<double>(length), nullptr},
      {"status", replyStatus(request), nullptr},
  });
  return ASYNC_EVENT_HTTP;
}

// A header text piece: the value's text with line breaks turned into blanks, so that one entry always
// stays one header line.
std::string headerPiece(const SValue* v) {
  char* text = Value_Kind(v) == KIND_STRING ? nullptr : Value_ToText(v);
  std::string piece = text ? text : (v->value.text ? v->value.text : "");
  MEM_FREE(text);
  for (char& c : piece)
    if (c == '\r' || c == '\n') c = ' ';
  return piece;
}

void setRequestId(SValue& result, HTTP_REQ_CONTEXT* request) { Value_SetReal(&result, request ? request->id : -1); }

}  // namespace

// "key: value\r\n" for each entry of the header map, in the map's order; "" when the index names no map.
std::string Http_BuildHeaderText(int32_t map) {
  std::string text;
  CDS_Map* headers = DS_MapAt(map);
  if (!headers) return text;
  auto it = headers->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) text += headerPiece(&e->key) + ": " + headerPiece(&e->value) + "\r\n";
  return text;
}

BUILTIN(F_HttpGet) {
  const char* url = Value_TextOrNull(&args[0]);
  Value_SetReal(&result, -1);
  if (isHttpAddress(url)) setRequestId(result, LoadSave_HttpGet(url, onTextResult, nullptr, nullptr));
}

BUILTIN(F_HttpPostString) {
  const char* url = Value_TextOrNull(&args[0]);
  Value_SetReal(&result, -1);
  if (isHttpAddress(url)) setRequestId(result, LoadSave_HttpPost(url, File_ArgName(args[1]), onTextResult, nullptr, nullptr));
}

BUILTIN(F_HttpGetFile) {
  const char* url = Value_TextOrNull(&args[0]);
  Value_SetReal(&result, -1);
  char path[kFilePathSize];
  if (!isHttpAddress(url) || !File_ResolveWritePath(path, kFilePathSize, File_ArgName(args[1]))) return;
  File_CreateDirectoryOfPath(path);
  char* target = String_Duplicate(path);
  HTTP_REQ_CONTEXT* request = LoadSave_HttpGet(url, onFileResult, freePath, target, writeDownload);
  if (!request) MEM_FREE(target);
  setRequestId(result, request);
}

BUILTIN(F_HttpRequest) {
  const char* url = Value_TextOrNull(&args[0]);
  Value_SetReal(&result, -1);
  if (!isHttpAddress(url)) return;
  const char* method = File_ArgName(args[1]);
  std::string headers = Http_BuildHeaderText(Convert_RoundToInt32(Value_RealOrZero(&args[2])));
  const char* headerText = headers.empty() ? nullptr : headers.c_str();
  const char* body = Value_TextOrNull(&args[3]);
  HTTP_REQ_CONTEXT* request = nullptr;
  if (body) {
    request = LoadSave_HttpRequest(url, method, headerText, body, static_cast<int32_t>(std::strlen(body)),
                                   onTextResult, nullptr, nullptr);
  } else {
    int32_t index = Convert_RoundToInt32(Value_RealOrZero(&args[3]));
    IBuffer* buffer = Buffer_Get(index);
    if (buffer && buffer->position > 0) {
      int32_t length = std::min(buffer->position, buffer->size);
      request = LoadSave_HttpRequest(url, method, headerText, buffer->data, length, onTextResult, nullptr, nullptr);
    } else if (buffer) {
      request = LoadSave_HttpRequest(url, method, headerText, nullptr, 0, onBufferResult, nullptr,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    } else {
      request = LoadSave_HttpRequest(url, method, headerText, nullptr, 0, onTextResult, nullptr, nullptr);
    }
  }
  setRequestId(result, request);
}
