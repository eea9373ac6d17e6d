// What the files of the buffer family share: the asynchronous built-ins registered from the family's one
// table.
#pragma once
#include <cstdint>

class CInstance;
struct SValue;

void F_BufferSaveAsync(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_BufferLoadAsync(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_BufferAsyncGroupBegin(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
void F_BufferAsyncGroupEnd(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
