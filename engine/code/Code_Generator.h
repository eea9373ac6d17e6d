// The last phase of the run-time compiler: bytecode from a folded parse tree. The words follow the
// format of Code_Bytecode.h; string constants are copied into the buffer's own string table, and a
// push.s operand of generated code is an index into that table.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/code/Code.h"

struct STreeNode;

// A growing block of code words: size is the capacity in bytes, position the bytes written. The
// capacity doubles whenever a write would not fit.
class VMWriteBuffer : public VMBuffer {
 public:
  explicit VMWriteBuffer(int32_t capacity);
  void Reserve(int32_t bytes);
  void Emit(uint32_t word);
  void EmitDouble(double value);
  void EmitInt(int32_t value);
  void EmitLong(int64_t value);
  // Appends a copy of text (null stays null) to the string table and gives its index.
  int32_t AddString(const char* text);
  int32_t position = 0;
};

// The state of one generation. Finish hands the two buffers to the caller, which owns them.
class VMCodeGenerator {
 public:
  VMCodeGenerator();
  ~VMCodeGenerator();
  VMCodeGenerator(const VMCodeGenerator&) = delete;
  VMCodeGenerator& operator=(const VMCodeGenerator&) = delete;

  // A block root: each statement in order; any other root emits nothing.
  void GenerateProgram(const STreeNode* root);
  // The expression converted to v, left on the stack as the code's result.
  void GenerateExpression(const STreeNode* root);
  // Sets each buffer's size to what was written and hands both over.
  void Finish(VMBuffer** bytecode, VMBuffer** debug);
  // The deepest the type stack has been.
  int32_t MaximumDepth() const { return m_maxDepth; }

 private:
  // A branch target; branches written before it is placed wait in a chain of pending entries.
  struct Label {
    const char* name = nullptr;
    int32_t offset = 0;
    bool placed = false;
    int32_t uses = 0;     // "break" branches that target it
    int32_t pending = -1;  // the newest waiting branch's entry, -1 for none
  };
  // A branch written before its label was placed: its code offset and the entry that waited before it.
  struct PendingBranch {
    int32_t at;
    int32_t next;
  };
  // A break or continue target, with the type-stack depth its code expects.
  struct Target {
    Label* label;
    int32_t depth;
  };

  void statement(const STreeNode* node);
  void expression(const STreeNode* node);
  void constant(const STreeNode* node);
  void variableRead(const STreeNode* node);
  void variableStore(const STreeNode* variable, uint32_t valueType);
  // Pushes the target and index of a kind-7 variable; gives the variable word.
  uint32_t variableAddress(const STreeNode* node);
  // The scope field of a kind-8 variable; false when the target does not fit the 16-bit field.
  static bool scopeField(int32_t scope, int32_t* field, uint32_t* bits);
  void call(const STreeNode* node);
  void unary(const STreeNode* node);
  void binary(const STreeNode* node);
  void assignment(const STreeNode* node);
  void ifStatement(const STreeNode* node);
  void whileStatement(const STreeNode* node);
  void doStatement(const STreeNode* node);
  void forStatement(const STreeNode* node);
  void repeatStatement(const STreeNode* node);
  void withStatement(const STreeNode* node);
  void switchStatement(const STreeNode* node);
  void breakStatement();
  void continueStatement();

  void convert(uint32_t to);
  // Starts the debug entry of a statement at a source text offset.
  void markSource(int32_t textOffset);
  void emitOp(uint32_t op, uint32_t t1, uint32_t t2, uint32_t field = 0);
  void pushInt(int32_t value);
  void pushType(uint32_t type);
  uint32_t popType();
  uint32_t topType() const;

  Label* newLabel(const char* name);
  void place(Label* label);
  void branch(uint32_t op, Label* label);
  PendingBranch& pendingAt(int32_t entry);

  VMWriteBuffer* m_code;
  VMWriteBuffer* m_debug;
  std::vector<uint8_t> m_types;  // the type stack; grows as needed
  int32_t m_maxDepth = 0;
  // The first labels and waiting branches of a generation lie in the generator itself, the rest apart.
  static constexpr int32_t kInlineLabels = 16;
  static constexpr int32_t kInlinePending = 32;
  Label m_firstLabels[kInlineLabels];
  int32_t m_labelCount = 0;
  std::vector<std::unique_ptr<Label>> m_moreLabels;
  PendingBranch m_firstPending[kInlinePending];
  int32_t m_pendingCount = 0;
  std::vector<PendingBranch> m_morePending;
  std::vector<Target> m_break;
  std::vector<Target> m_continue;
};
