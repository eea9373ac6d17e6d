// Bytecode listings and source positions: the name and type suffixes of an instruction, a one-line
// disassembly onto a console, a whole listing, the debug entry covering a code offset, and the source
// line and line number (honouring "#line" directives) of such an entry.
// They keep the names the engine gives them (VM_… for the bytecode, Code_… for the source positions); they
// live in the debug library, not beside the interpreter in the code library, because only the debugger's
// listings and source views read bytecode back.
#pragma once
#include <cstdint>

struct tagIConsole;
class VMBuffer;

const char* VM_OpcodeName(uint32_t opcode);
const char* VM_TypeSuffix(uint32_t nibble);

// Prints the instruction at offset of a block of length bytes and returns the offset of the next one.
// String operands are looked up in the block's own table when it has one, else in the data file's
// string list. An instruction that runs past the end prints what is there and returns length.
int32_t VM_Disassemble(const VMBuffer* block, int32_t offset, tagIConsole* console);
void VM_DisassembleAll(const VMBuffer* block, tagIConsole* console);

// The last {code offset, text offset} entry of a debug-line table at or below offset, or null.
const uint32_t* Code_FindDebugLine(const VMBuffer* table, int32_t offset);
// The text of the line holding the entry's text offset (a static buffer, valid until the next call);
// "<unknown source line>" without an entry.
const char* Code_GetSourceLine(const uint32_t* entry, const char* text);
// The line number of the entry's text offset, counted from 1 or from the nearest "#line FILE N" above
// it; -1 without an entry. With a directive, *file (when given) receives a new copy of its file name
// (freed with MEM_FREE), else null.
int32_t Code_GetLineNumber(const uint32_t* entry, const char* text, char** file);
