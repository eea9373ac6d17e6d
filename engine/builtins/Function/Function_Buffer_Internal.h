// What the files of the buffer family share: the asynchronous built-ins registered from the family's one
// table.
#pragma once
#include <cstdint>

#include "engine/code/Code_Function.h"

BUILTIN(F_BufferSaveAsync);
BUILTIN(F_BufferLoadAsync);
BUILTIN(F_BufferAsyncGroupBegin);
BUILTIN(F_BufferAsyncGroupEnd);
