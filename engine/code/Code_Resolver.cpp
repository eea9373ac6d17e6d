/*
 * Turns tokens into resolved items and later shrinks the parse tree built from them. Code_Resolve
 * walks the token list once and gives names, numbers and strings their resolved kind and value,
 * while other tokens keep their kind. Code_Fold then runs a Folder over the tree, children before
 * parents, so a constant made low down can make its parent constant too. Both clear the shared
 * error flag at the start and stop once it is set, so the flag describes the latest phase only.
 */
#include "engine/code/Code_Resolver.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/ValueTreeOps.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/code/Code_Tree.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Resolves a name token: a function when '(' follows, else a constant, else a variable. False after
// the unknown-function error.
bool resolveName(CCode* code, const SToken& token, bool beforeOpen, SResolvedToken* item) {
  if (beforeOpen) {
    int32_t id = -1;
    if (!Code_Function_Resolve(token.text, &id)) {
      char* message = ConcatStrings(nullptr, "Unknown function or script: ", token.text);
      Error_Compile(code, token.position, message);
      MEM_FREE(message);
      item->kind = RESOLVED_ERROR;
      return false;
    }
    item->kind = RESOLVED_FUNCTION;
    item->id = id;
    return true;
  }
  // One lookup fills both outputs: the value for a constant, the id for a variable.
  if (Code_Constant_ResolveName(token.text, &item->value, &item->id)) {
    item->kind = RESOLVED_CONSTANT;
    return true;
  }
  item->kind = RESOLVED_VARIABLE;
  return true;
}

// The local-name list of one fold and the walk itself.
class Folder {
 public:
  Folder(CCode* code, bool inArena) : m_code(code), m_inArena(inArena) {}
  ~Folder() { MEM_FREE(m_locals); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Children first; the walk stops as soon as the error flag is set.
  void Fold(STreeNode* node) {
    // Nested operators collapse upwards in one pass: in 1 + 2 * 3 the product becomes 6 first, and
    // the sum then sees two constants and becomes 7.
    for (int32_t i = 0; i < node->count; ++i) {
      Fold(&node->children[i]);
      if (*m_failed) return;
    }
    switch (node->kind) {
      case NODE_VAR:
        // Names are added when the walk reaches the declaration and are not removed during the
        // fold, so uses visited earlier keep their scope and later ones count as local even
        // outside the declaring block.
        for (int32_t i = 0; i < node->count; ++i) addLocal(node->children[i].id);
        break;
      case NODE_VARIABLE:
        foldVariable(node);
        break;
      case NODE_UNARY:
        if (node->count == 1 && node->children[0].kind == NODE_CONSTANT) foldUnary(node);
        break;
      case NODE_BINARY:
        if (node->count == 2 && node->children[0].kind == NODE_CONSTANT && node->children[1].kind == NODE_CONSTANT)
          foldBinary(node);
        break;
      case NODE_CASE:
        // The label was folded just before, so a label written as 1 + 2 is marked as well.
        if (node->count == 1 && node->children[0].kind == NODE_CONSTANT) node->kind = NODE_CASE_CONSTANT;
        break;
      default:
        break;
    }
  }

 private:
  void addLocal(int32_t id) {
    if (m_count == m_capacity) {
      m_capacity = m_capacity ? m_capacity * 2 : 16;
      MemoryManager::ResizeRef(m_locals, sizeof(int32_t) * static_cast<size_t>(m_capacity), __FILE__, __LINE__);
    }
    m_locals[m_count++] = id;
  }

  bool isLocal(int32_t id) const {
    for (int32_t i = 0; i < m_count; ++i)
      if (m_locals[i] == id) return true;
    return false;
  }

  void foldVariable(STreeNode* node) {
    if (node->count < 1 || node->children[0].kind != NODE_CONSTANT) return;
    SValue* scope = &node->children[0].value;
    // This comes before the child count test because a variable with an index also needs the local
    // scope, though it stays a NODE_VARIABLE.
    if (Value_Kind(scope) == KIND_REAL && scope->value.real == -6.0 && isLocal(node->id)) Value_SetReal(scope, -7.0);
    if (node->count != 1) return;
    if (Value_Kind(scope) != KIND_REAL) {
      Error_Compile(m_code, node->children[0].position, "Left hand side must be a real value.");
      return;
    }
    node->kind = NODE_VARIABLE_SCOPED;
    node->scope = Convert_RoundToInt32(scope->value.real);
  }

  // The node takes the value of its first child and drops its children.
  void becomeConstant(STreeNode* node) const {
    // The operators leave their result in the first operand. It is moved up by plain copy, and the
    // child is reset so that a string has one owner; the remaining operands are freed from index
    // 1.
    Value_Free(&node->value);
    node->value = node->children[0].value;
    node->children[0].value = SValue{};
    for (int32_t i = 1; i < node->count; ++i) Value_Free(&node->children[i].value);
    // Arena memory is not a block of the memory manager, so the child array is freed here only for
    // a tree built without an arena.
    if (!m_inArena) MEM_FREE(node->children);
    node->children = nullptr;
    node->count = 0;
    node->room = 0;
    node->kind = NODE_CONSTANT;
  }

  void foldUnary(STreeNode* node) {
    // When the operator reports failure the node keeps its kind and its child.
    if (Code_Operator_Unary(m_code, node->position, node->id, &node->children[0].value)) becomeConstant(node);
  }

  void foldBinary(STreeNode* node) {
    STreeNode* operands = node->children;
    if (node->id == VALUE_OP_TIMES && hugeRepeat(&operands[0].value, &operands[1].value)) return;
    if (Code_Operator_Binary(m_code, operands[1].position, node->id, &operands[0].value, &operands[1].value))
      becomeConstant(node);
  }

  // A number times a text whose repeat would exceed kMaxFoldedText bytes: left for the run, which repeats
  // it only if the code gets there (folding must not run out of memory on code that never runs).
  static constexpr int64_t kMaxFoldedText = 1 << 20;
  static bool hugeRepeat(const SValue* count, const SValue* unit) {
    if (count->kind != KIND_REAL || unit->kind != KIND_STRING) return false;
    int32_t times = Convert_RoundToInt32(count->value.real);
    int64_t length = unit->value.text ? static_cast<int64_t>(std::strlen(unit->value.text)) : 0;
    // The product is taken in 64 bits, so it cannot wrap. With a two-byte text, 1000000 repeats
    // give 2000000 bytes, above the limit of 1048576, and stay unfolded; 3 repeats give 6 and are
    // folded.
    return times > 0 && length * times > kMaxFoldedText;
  }

  CCode* m_code;
  bool m_inArena;
  const bool* m_failed = Error_FlagWord();  // the error flag, read where it lies
  int32_t* m_locals = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

}  // namespace

double Code_NumberValue(const char* text) {
  double value = 0.0;
  if (!text) return value;
  if (*text == '$') {
    // Each digit shifts the value by one hexadecimal place: "$1F" gives 1, then 1 * 16 + 15 = 31.
    for (const char* c = text + 1; *c; ++c) {
      if (*c >= 'A' && *c <= 'F')
        value = value * 16 + 10 + (*c - 'A');
      else if (*c >= 'a' && *c <= 'f')
        value = value * 16 + 10 + (*c - 'a');
      else
        value = value * 16 + (*c - '0');
    }
    return value;
  }
  const char* c = text;
  for (; *c && *c != '.'; ++c) value = value * 10 + (*c - '0');
  if (*c == '.') {
    int place = 0;
    // Each fraction digit is scaled by its own power of ten: "12.5" reaches 12 before the dot,
    // then adds 5 * 0.1.
    for (++c; *c; ++c) value += (*c - '0') * std::pow(10.0, -(++place));
  }
  return value;
}

bool Code_Resolve(CCode* code, STokenList* tokens, SResolvedList* resolved) {
  Error_ClearFlag();
  Code_FreeResolved(resolved);
  if (!tokens || tokens->count <= 0) return true;
  Code_Constant_TakeInResources();
  const bool* failed = Error_FlagWord();
  // The list has one item per token, so the array never grows; the lent room is used when it is
  // large enough.
  resolved->items = tokens->count <= resolved->scratchCount
                       ? resolved->scratch
                       : static_cast<SResolvedToken*>(
                             MEM_ALLOC_NOCLEAR(sizeof(SResolvedToken) * static_cast<size_t>(tokens->count)));
  for (int32_t i = 0; i < tokens->count; ++i) {
    const SToken& token = tokens->items[i];
    SResolvedToken* item = &resolved->items[i];
    *item = SResolvedToken{token.kind, 0, SValue{}, token.position};
    // The array starts uncleared, so an item is counted only once it is initialised, and before it
    // is resolved. After an error Code_FreeResolved thus covers the failing item and touches none
    // beyond it.
    resolved->count = i + 1;
    switch (token.kind) {
      case TOKEN_NAME: {
        // The test is on tokens, so blanks or comments before the parenthesis make no difference.
        bool beforeOpen = i + 1 < tokens->count && tokens->items[i + 1].kind == TOKEN_OPEN;
        if (!resolveName(code, token, beforeOpen, item)) return false;
        break;
      }
      case TOKEN_NUMBER:
        item->kind = RESOLVED_CONSTANT;
        Value_SetReal(&item->value, Code_NumberValue(token.text));
        break;
      case TOKEN_STRING:
        item->kind = RESOLVED_CONSTANT;
        Value_SetString(&item->value, token.text ? token.text : "");
        break;
      default:
        break;
    }
    // Resolving a token may set the flag without a failing return value, so it is checked after
    // each one.
    if (*failed) return false;
  }
  return true;
}

void Code_FreeResolved(SResolvedList* resolved) {
  if (!resolved) return;
  // Most items hold reals, which own nothing.
  for (int32_t i = 0; i < resolved->count; ++i)
    if (Value_Kind(&resolved->items[i].value) != KIND_REAL) Value_Free(&resolved->items[i].value);
  // Compared before the reset below, which would lose the pointer telling lent room from an owned
  // array.
  if (resolved->items != resolved->scratch) MEM_FREE(resolved->items);
  SResolvedToken* scratch = resolved->scratch;
  int32_t scratchCount = resolved->scratchCount;
  *resolved = SResolvedList{};
  resolved->scratch = scratch;
  resolved->scratchCount = scratchCount;
}

bool Code_Fold(CCode* code, STreeNode* root, const CTreeArena* arena) {
  Error_ClearFlag();
  if (!root) return true;
  Folder folder(code, arena != nullptr);
  folder.Fold(root);
  return !Error_Flag();
}
