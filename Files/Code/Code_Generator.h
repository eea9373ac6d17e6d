// The last phase of the run-time compiler: bytecode from a folded parse tree.
#pragma once
#include <cstdint>

#include "Files/Code/Code.h"

struct STreeNode;

// A growing block of code words: size is the capacity in bytes, position the bytes written.
class VMWriteBuffer : public VMBuffer {
 public:
  explicit VMWriteBuffer(int32_t capacity);
  int32_t position = 0;
};

// The state of one generation. Finish hands the two buffers to the caller, which owns them.
class VMCodeGenerator {
 public:
  VMCodeGenerator();
  ~VMCodeGenerator();
  VMCodeGenerator(const VMCodeGenerator&) = delete;
  VMCodeGenerator& operator=(const VMCodeGenerator&) = delete;

  void GenerateProgram(STreeNode* root);
  void GenerateExpression(STreeNode* root);
  // Sets each buffer's size to what was written and hands both over.
  void Finish(VMBuffer** bytecode, VMBuffer** debug);

 private:
  VMWriteBuffer* m_code;
  VMWriteBuffer* m_debug;
};
