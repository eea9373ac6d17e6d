// Bytecode listings and source positions.
#include "engine/debug/Debug_Disassemble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Function.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Puts the word together from single bytes, lowest first, so the result depends neither on the
// host's byte order nor on alignment: 01 00 00 C0 becomes 0xC0000001.
uint32_t wordAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void padTo(std::string* line, size_t column) {
  if (line->size() < column) line->append(column - line->size(), ' ');
}

// A block with its own string table answers alone for its indices: an index beyond that table
// gives null and does not fall through to the loader's list.
const char* stringConstant(const VMBuffer* block, uint32_t index) {
  if (block->strings) return index < static_cast<uint32_t>(block->stringCount) ? block->strings[index] : nullptr;
  return index < Loader_StringCount() ? Loader_String(index) : nullptr;
}

// Chooses the text by VM_Type1 of the instruction word. Up to eight operand bytes are read without
// a bounds check, so the caller must first make sure that the whole operand lies inside the block.
// A type without a case gives an empty string, and longer texts are cut to 511 bytes.
std::string operandText(const VMBuffer* block, uint32_t word, const uint8_t* operand) {
  char text[512];
  text[0] = '\0';
  uint32_t op = VM_OpcodeOf(word);
  switch (VM_Type1(word)) {
    case VM_TYPE_DOUBLE: {
      double d;
      std::memcpy(&d, operand, 8);
      std::snprintf(text, sizeof text, "%f", d);
      break;
    }
    case VM_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, operand, 4);
      std::snprintf(text, sizeof text, "%f", static_cast<double>(f));
      break;
    }
    case VM_TYPE_INT: {
      int32_t v = static_cast<int32_t>(wordAt(operand));
      // The operand of a call is a function number. Below 100000 it prints as the function's name,
      // or as "<unknown function>" when it is negative or not found; from 100000 upwards the
      // number itself is printed.
      SBuiltInFunction* fn = op == VM_CALL && v >= 0 && v < 100000 ? Code_Function_Get(v) : nullptr;
      if (op == VM_CALL && v < 100000)
        std::snprintf(text, sizeof text, "%s", fn ? fn->name : "<unknown function>");
      else
        std::snprintf(text, sizeof text, "%d", v);
      break;
    }
    case VM_TYPE_LONG: {
      int64_t v;
      std::memcpy(&v, operand, 8);
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
      break;
    }
    case VM_TYPE_BOOL: std::snprintf(text, sizeof text, "%s", wordAt(operand) == 1 ? "true" : "false"); break;
    case VM_TYPE_VARIABLE:
      std::snprintf(text, sizeof text, "$%s$", Code_Variable_GetName(static_cast<int32_t>(wordAt(operand) & VM_VAR_ID_MASK)));
      break;
    case VM_TYPE_STRING: {
      const char* s = stringConstant(block, wordAt(operand));
      std::snprintf(text, sizeof text, "\"%s\"", s ? s : "<null>");
      break;
    }
    case VM_TYPE_NONE: std::snprintf(text, sizeof text, "%d", VM_Field(word)); break;
    default: break;
  }
  return text;
}

}  // namespace

const char* VM_OpcodeName(uint32_t opcode) {
  switch (opcode & 0xFF) {
    case 3: return "conv";
    case 4: return "mul";
    case 5: return "div";
    case 6: return "rem";
    case 7: return "mod";
    case 8: return "add";
    case 9: return "sub";
    case 10: return "and";
    case 11: return "or";
    case 12: return "xor";
    case 13: return "neg";
    case 14: return "not";
    case 15: return "shl";
    case 16: return "shr";
    case 17: return "slt";
    case 18: return "sle";
    case 19: return "seq";
    case 20: return "sne";
    case 21: return "sge";
    case 22: return "sgt";
    case 65: return "pop";
    case 130: return "dup";
    case 157: return "ret";
    case 158: return "exit";
    case 159: return "popz";
    case 183: return "b";
    case 184: return "bt";
    case 185: return "bf";
    case 187: return "pushenv";
    case 188: return "popenv";
    case 192: return "push";
    case 218: return "call";
    case 255: return "break";
    default: return "unknown";
  }
}

const char* VM_TypeSuffix(uint32_t nibble) {
  switch (nibble & 15) {
    case 0: return ".d";
    case 1: return ".f";
    case 2: return ".i";
    case 3: return ".l";
    case 4: return ".b";
    case 5: return ".v";
    case 6: return ".s";
    case 15: return ".e";
    default: return "";
  }
}

int32_t VM_Disassemble(const VMBuffer* block, int32_t offset, tagIConsole* console) {
  if (!block || !block->data || offset < 0 || offset + 4 > block->size) return block ? block->size : 0;
  const uint8_t* code = reinterpret_cast<const uint8_t*>(block->data);
  uint32_t word = wordAt(code + offset);
  uint32_t op = VM_OpcodeOf(word);
  // An 8-byte operand at offset 16 makes end 28. In a block of 24 bytes whole is then false, only
  // the bytes up to 24 are listed, and the operand is not decoded.
  int32_t end = offset + 4 + (VM_HasOperand(word) ? VM_OperandSize(VM_Type1(word)) : 0);
  bool whole = end <= block->size;
  int32_t shown = whole ? end : block->size;
  char head[16];
  std::snprintf(head, sizeof head, "%08x : ", static_cast<uint32_t>(offset));
  std::string line = head;
  for (int32_t i = offset; i < shown; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", code[i]);
    line += hex;
  }
  // The offset takes 11 characters and a 12-byte instruction 24 hex digits, 35 in all, so padding
  // to 36 still leaves a space before the name.
  line += line.size() < 36 ? std::string(36 - line.size(), ' ') : std::string();
  line += VM_OpcodeName(op);
  // Two opcode bits decide how many type suffixes are shown: 192 (0xC0) has 0x80 without 0x20 and
  // gets one, 8 (0x08) has neither and gets two, and 183 (0xB7) has 0x20 and gets none.
  if ((op & 0xA0) == 0x80) line += VM_TypeSuffix(VM_Type1(word));
  if ((op & 0xA0) == 0) {
    line += VM_TypeSuffix(VM_Type1(word));
    line += VM_TypeSuffix(VM_Type2(word));
  }
  padTo(&line, 46);
  if (VM_HasOperand(word)) {
    if (whole) line += operandText(block, word, code + offset + 4);
  } else if (op & 0x20) {
    // The distance counts 4-byte words from the instruction's own offset, not from the next one: 3
    // at offset 0x10 prints 0x0000001c.
    char target[16];
    std::snprintf(target, sizeof target, "0x%08x", static_cast<uint32_t>(offset + 4 * VM_Distance(word)));
    line += target;
  }
  if (console) console->Output("%s\n", line.c_str());
  return whole ? end : block->size;
}

void VM_DisassembleAll(const VMBuffer* block, tagIConsole* console) {
  if (!block) return;
  // Each call returns either an offset at least four bytes further on or the block's size, so the
  // loop ends even when the last instruction is cut off.
  for (int32_t offset = 0; offset < block->size;) offset = VM_Disassemble(block, offset, console);
}

const uint32_t* Code_FindDebugLine(const VMBuffer* table, int32_t offset) {
  if (!table || !table->data) return nullptr;
  const uint32_t* found = nullptr;
  // The size is in bytes but data points to 32-bit words, so i = 16 reads from data + 4. The
  // search stops at the first entry beyond offset and therefore needs the table in ascending code
  // order.
  for (int32_t i = 0; i + 8 <= table->size; i += 8) {
    const uint32_t* entry = table->data + i / 4;
    if (static_cast<int64_t>(entry[0]) > offset) break;
    found = entry;
  }
  return found;
}

const char* Code_GetSourceLine(const uint32_t* entry, const char* text) {
  static char line[256];
  if (!entry || !text) return "<unknown source line>";
  int64_t characters = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so the text offset is taken in characters
  // here. An offset past the end is pulled back to the last character; an empty text gives -1, the
  // walk never starts and the line comes out empty.
  for (const char* p = text; *p; ++p) characters += (static_cast<uint8_t>(*p) & 0xC0) != 0x80;
  int64_t n = static_cast<int64_t>(entry[1]);
  if (n > characters - 1) n = characters - 1;
  const char* p = text;
  const char* start = text;
  for (int64_t walked = 0; walked < n && *p; ++walked) {
    char c = *p++;
    while ((static_cast<uint8_t>(*p) & 0xC0) == 0x80) ++p;
    if (c == '\n') start = p;
  }
  size_t used = 0;
  for (const char* q = start; *q && *q != '\r' && used < 255; ++q) line[used++] = *q;
  line[used] = '\0';
  return line;
}

int32_t Code_GetLineNumber(const uint32_t* entry, const char* text, char** file) {
  if (file) *file = nullptr;
  if (!entry || !text) return -1;
  int64_t length = static_cast<int64_t>(std::strlen(text));
  int64_t p = static_cast<int64_t>(entry[1]);
  if (length < p) p = length - 1;
  if (p < 0) return -1;
  int32_t count = 0;
  for (int64_t i = p; i >= 0; --i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (text[i] != '\n') continue;
    if (std::strncmp(text + i + 1, "#line ", 6) != 0) {
      ++count;
      continue;
    }
    const char* q = text + i + 7;
    const char* nameEnd = q;
    while (*nameEnd && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\r' && *nameEnd != '\n') ++nameEnd;
    const char* number = nameEnd;
    while (*number == ' ' || *number == '\t') ++number;
    int32_t n = static_cast<int32_t>(std::strtol(number, nullptr, 10));
    if (file) {
      size_t size = static_cast<size_t>(nameEnd - q);
      *file = static_cast<char*>(MEM_ALLOC(size + 1));
      std::memcpy(*file, q, size);
      (*file)[size] = '\0';
    }
    // The newline that ends the directive has been counted too, hence the minus one: the line
    // right after "#line a 10" has a count of 1 and gives 10.
    return n + count - 1;
  }
  return count + 1;
}
