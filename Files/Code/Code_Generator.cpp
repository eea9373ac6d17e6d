/*
 * Owns one buffer for bytecode and one for debug information from construction until Finish gives
 * them away. Neither generate call writes to them, so position stays 0 and Finish hands over two
 * buffers of size 0.
 */
#include "Files/Code/Code_Generator.h"

#include "Platform/MemoryManager.h"

VMWriteBuffer::VMWriteBuffer(int32_t capacity)
    : VMBuffer(static_cast<uint32_t*>(MEM_ALLOC(capacity > 0 ? static_cast<size_t>(capacity) : 0)),
               capacity > 0 ? capacity : 0, true) {}

VMCodeGenerator::VMCodeGenerator() : m_code(new VMWriteBuffer(16)), m_debug(new VMWriteBuffer(16)) {}

VMCodeGenerator::~VMCodeGenerator() {
  delete m_code;
  delete m_debug;
}

// The generator writes no code yet: every code compiles to an empty buffer.
void VMCodeGenerator::GenerateProgram(STreeNode*) {}

void VMCodeGenerator::GenerateExpression(STreeNode*) {}

void VMCodeGenerator::Finish(VMBuffer** bytecode, VMBuffer** debug) {
  m_code->size = m_code->position;
  m_debug->size = m_debug->position;
  *bytecode = m_code;
  *debug = m_debug;
  // Nulling the members keeps the destructor from deleting buffers the caller now owns; Finish can
  // therefore run only once per generator.
  m_code = nullptr;
  m_debug = nullptr;
}
