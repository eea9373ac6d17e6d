// The "Buffers.." built-ins. Each built-in checks, in order, its argument count
// ("Illegal argument count"), the kinds of its arguments ("Illegal argument type": reals, texts where
// marked) and its buffer index ("Illegal Buffer Index"), reports a failure as a non-fatal run-time error
// and keeps its initial result.
#include <cstring>
#include <initializer_list>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/builtins/Function/Function_Buffer_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Turns script calls into calls on IBuffer objects. Scripts hold only indices: creating, loading
// and decoding put a buffer into the table and answer with its index, which later calls look up
// again through Buffer_Get. Where a built-in has a failure value, it is set before the checks, so
// an early return leaves it as the answer. The argument check has to come first, because the
// readers below it take the stored value without looking at its kind. InitBufferFunctions
// registers these built-ins together with the asynchronous ones.
constexpr const char* kIllegalIndex = "Illegal Buffer Index";
constexpr const char* kWrongValueKind = "Wrong ksc type for buffer type";
constexpr const char* kCannotLoad = "Cannot load buffer file";

// Returns nothing, which lets a built-in report and leave in one statement.
void report(const char* message) { Error_ShowRuntime(message, false); }

// Reads the real member without testing the kind, so call it only after Code_Function_CheckArgs
// has accepted that argument.
int32_t intArg(const SValue* args, int index) { return Convert_RealToInt32(args[index].value.real); }

// The buffer named by argument index, or null after reporting "Illegal Buffer Index".
IBuffer* bufferArg(const SValue* args, int index) {
  IBuffer* buffer = Buffer_Get(intArg(args, index));
  if (!buffer) report(kIllegalIndex);
  return buffer;
}

// A value to store must be a string for BUFFER_STRING and a real for every other type.
bool valueFitsType(const SValue* args, int typeIndex, int valueIndex) {
  // The * in the argument patterns leaves the value's kind open, and this is where it is settled.
  // Write, Poke and Fill receive only the bare value without its kind, so a mismatch has to stop
  // here or the wrong member would be read. The kind must match exactly: an integer kind does not
  // pass for a real.
  uint32_t want = intArg(args, typeIndex) == BUFFER_STRING ? KIND_STRING : KIND_REAL;
  if (Value_Kind(&args[valueIndex]) == want) return true;
  report(kWrongValueKind);
  return false;
}

BUILTIN(F_BufferCreate) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rrr", "buffer_create")) return;
  int32_t size = intArg(args, 0);
  int32_t alignment = intArg(args, 2);
  if (size < 1) return report("buffer_create: Illegal size");
  // Accepts 1 up to and including BUFFER_MAX_ALIGNMENT.
  if (alignment < 1 || alignment > BUFFER_MAX_ALIGNMENT) return report("buffer_create: Illegal alignment size");
  // A size that no block can hold is refused as a size below 1 is.
  int32_t index = Buffer_Create(size, intArg(args, 1), alignment);
  // A negative index is the failure answer of Buffer_Create, and the script then keeps the -1 set
  // at the top.
  if (index < 0) return report("buffer_create: Illegal size");
  Value_SetReal(&result, index);
}

BUILTIN(F_BufferDelete) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  Buffer_Delete(intArg(args, 0));
}

BUILTIN(F_BufferWrite) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rr*")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // The buffer is tested first, so a call with both a bad index and a mismatched value reports
  // only the index.
  if (!buffer || !valueFitsType(args, 1, 2)) return;
  Value_SetReal(&result, buffer->Write(intArg(args, 1), &args[2].value));
}

BUILTIN(F_BufferRead) {
  if (!Code_Function_CheckArgs(argc, args, "rr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // Read fills in the result itself, since its kind depends on the type that is read.
  if (buffer) buffer->Read(intArg(args, 1), &result);
}

BUILTIN(F_BufferPeek) {
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->Peek(intArg(args, 1), intArg(args, 2), &result);
}

BUILTIN(F_BufferPoke) {
  if (!Code_Function_CheckArgs(argc, args, "rrr*")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // Type and value sit one place later than in buffer_write, at 2 and 3, because argument 1 goes
  // to Poke ahead of them.
  if (!buffer || !valueFitsType(args, 2, 3)) return;
  buffer->Poke(intArg(args, 1), intArg(args, 2), &args[3].value);
}

BUILTIN(F_BufferSeek) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) Value_SetReal(&result, buffer->Seek(intArg(args, 1), intArg(args, 2)));
}

BUILTIN(F_BufferTell) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) Value_SetReal(&result, buffer->position);
}

BUILTIN(F_BufferGetSize) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) Value_SetReal(&result, buffer->size);
}

BUILTIN(F_BufferResize) {
  if (!Code_Function_CheckArgs(argc, args, "rr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->Resize(intArg(args, 1));
}

BUILTIN(F_BufferSave) {
  if (!Code_Function_CheckArgs(argc, args, "rs")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // Passes 0 and -1 in the places where buffer_save_ext passes its arguments 2 and 3.
  if (buffer) buffer->Save(args[1].value.text, 0, -1);
}

BUILTIN(F_BufferSaveExt) {
  if (!Code_Function_CheckArgs(argc, args, "rsrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->Save(args[1].value.text, intArg(args, 2), intArg(args, 3));
}

BUILTIN(F_BufferLoad) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "s")) return;
  // The new buffer stays out of the table until its contents are in, so a script never gets the
  // index of a buffer whose load failed.
  auto* buffer = new Buffer_Standard();
  if (!buffer->Load(args[0].value.text, 0, -1, 0)) {
    // Nothing else holds the buffer yet, so it must be deleted here. The result is still -1.
    delete buffer;
    return report(kCannotLoad);
  }
  // From here on the script reaches the buffer through its table index, and buffer_delete is the
  // way to release it.
  Value_SetReal(&result, Buffer_Place(buffer));
}

BUILTIN(F_BufferLoadExt) {
  if (!Code_Function_CheckArgs(argc, args, "rsr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // Loads into a buffer that already exists, with argument 2 in the place where buffer_load passes
  // 0. No new index is made.
  if (buffer) buffer->Load(args[1].value.text, 0, -1, intArg(args, 2));
}

BUILTIN(F_BufferCopy) {
  if (!Code_Function_CheckArgs(argc, args, "rrrrr")) return;
  int32_t sourceIndex = intArg(args, 0);
  int32_t destIndex = intArg(args, 3);
  // Both lookups use Buffer_Get directly because they share a single message, whereas bufferArg
  // would report its own.
  IBuffer* source = Buffer_Get(sourceIndex);
  IBuffer* dest = Buffer_Get(destIndex);
  if (!source || !dest) return report("Illegal Source Buffer Index");
  // Compared after the lookups, so the same unknown index given twice is reported as an illegal
  // index and not as a clash.
  if (sourceIndex == destIndex) return report("Source and Destination buffers can't be the same");
  source->Copy(intArg(args, 1), intArg(args, 2), dest, intArg(args, 4));
}

BUILTIN(F_BufferFill) {
  if (!Code_Function_CheckArgs(argc, args, "rrr*r")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (!buffer || !valueFitsType(args, 2, 3)) return;
  // Fill takes its arguments in another order than the script does: script argument 4 comes
  // second, ahead of the type and the value.
  buffer->Fill(intArg(args, 1), intArg(args, 4), intArg(args, 2), &args[3].value, -1, true);
}

BUILTIN(F_BufferMD5) {
  // The failure value is a null string here, not -1, because the answer of a successful call is a
  // text.
  Value_SetStringOwned(&result, nullptr);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->MD5(&result, intArg(args, 1), intArg(args, 2));
}

BUILTIN(F_BufferSHA1) {
  Value_SetStringOwned(&result, nullptr);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->SHA1(&result, intArg(args, 1), intArg(args, 2));
}

BUILTIN(F_BufferBase64Encode) {
  // The -1 stands only until Base64Encode writes its own answer over it, so a script can tell
  // failure by the kind of the result.
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  if (buffer) buffer->Base64Encode(&result, intArg(args, 1), intArg(args, 2));
}

BUILTIN(F_BufferBase64Decode) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "s")) return;
  auto* buffer = new Buffer_Standard();
  // Follows the same steps as buffer_load: fill a fresh buffer, delete it on failure, place it on
  // success. The failure message is shared with loading too.
  if (!buffer->Base64Decode(args[0].value.text, 0, -1)) {
    delete buffer;
    return report(kCannotLoad);
  }
  Value_SetReal(&result, Buffer_Place(buffer));
}

BUILTIN(F_BufferBase64DecodeExt) {
  if (!Code_Function_CheckArgs(argc, args, "rsr")) return;
  IBuffer* buffer = bufferArg(args, 0);
  // Decodes into an existing buffer, with argument 2 in the place where buffer_base64_decode
  // passes 0.
  if (buffer) buffer->Base64Decode(args[1].value.text, intArg(args, 2), -1);
}

BUILTIN(F_BufferSizeof) {
  Value_SetReal(&result, -1);
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  // Needs no buffer: the argument is a data type, not an index.
  Value_SetReal(&result, Buffer_DataTypeSize(intArg(args, 0)));
}

BUILTIN(F_BufferGetAddress) {
  // After a message the result is a pointer whose payload was never set (the cleared 0).
  result.kind = KIND_PTR;
  if (!Code_Function_CheckArgs(argc, args, "r", "buffer_get_address")) return;
  // Looks the buffer up directly because the message here carries the built-in's name, which the
  // one from bufferArg does not.
  IBuffer* buffer = Buffer_Get(intArg(args, 0));
  if (!buffer) return report("buffer_get_address: Illegal Buffer Index");
  // Hands out the data pointer as it stands at this moment. A pointer kept by the script is not
  // updated if the buffer's data pointer changes later.
  Value_SetPtr(&result, buffer->data);
}

BUILTIN(F_BufferGetSurface) {
  Value_SetReal(&result, -1);
  if (argc != 5) return Code_Function_ErrorArgCount();
  report("Error in buffer_get_surface(): Not yet implemented.");
}

BUILTIN(F_BufferSetSurface) {
  Value_SetReal(&result, -1);
  if (argc != 5) return Code_Function_ErrorArgCount();
  report("Error in buffer_set_surface(): Not yet implemented.");
}

// Each row gives the script name, the handler and the argument count. The count has to agree with
// the handler's own check: buffer_copy has 5 here and the five-letter pattern "rrrrr" there. The
// last four handlers are defined with the asynchronous group code.
const SBuiltInEntry kBufferTable[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_md5", F_BufferMD5, 3},
    {"buffer_sha1", F_BufferSHA1, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_get_surface", F_BufferGetSurface, 5},
    {"buffer_set_surface", F_BufferSetSurface, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
};
// Stops the build when a row is added or lost without this number being changed as well.
static_assert(sizeof kBufferTable / sizeof kBufferTable[0] == 29);

}  // namespace

void InitBufferFunctions() {
  // Registered before the loop below, which refers to two of these entries by name; the spelling
  // there must match the table.
  Code_Function_RegisterTable(kBufferTable);
  // The decodes read their text where it lies: a long one is not copied to be passed.
  for (const char* name : {"buffer_base64_decode", "buffer_base64_decode_ext"}) Code_Function_SetReadsOnly(name);
}
