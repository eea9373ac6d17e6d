// The parse tree of code compiled at run time: its node record, the node kinds, and the release and
// reset of a tree. Child arrays are blocks of the memory manager owned by their parent node, or, in a
// tree built in a CTreeArena, rooms of the arena released with it.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

// Node kinds; the children of each are listed beside it.
enum TreeNodeKind : int32_t {
  NODE_EMPTY_PROGRAM = -2,   // none
  NODE_EMPTY = -1,           // none
  NODE_CONSTANT = 5,         // none; the value
  NODE_CALL = 6,             // the arguments (at most 16); id = function id
  NODE_VARIABLE = 7,         // [0] scope expression, [1] and [2] the array indices when present
  NODE_VARIABLE_SCOPED = 8,  // [0] the scope constant; scope set by folding
  NODE_IF = 13,              // condition, then, optional else
  NODE_WHILE = 16,           // condition, body
  NODE_DO = 17,              // body, condition
  NODE_FOR = 18,             // init, condition, step, body
  NODE_REPEAT = 20,          // count, body
  NODE_EXIT = 21,
  NODE_BREAK = 22,
  NODE_CONTINUE = 23,
  NODE_WITH = 24,            // target, body
  NODE_RETURN = 25,          // the value
  NODE_SWITCH = 26,          // [0] the value, then the statements and labels of the body
  NODE_CASE = 27,            // the label expression
  NODE_DEFAULT = 28,         // none
  NODE_VAR = 29,             // one constant node per name, its id the variable id
  NODE_GLOBALVAR = 30,       // as NODE_VAR
  NODE_CASE_CONSTANT = 31,   // the constant
  NODE_ASSIGN = 101,         // the variable, the value; id = the assignment operator
  NODE_BLOCK = 1000,         // the statements
  NODE_UNARY = 1010,         // the operand; id = 203 not, 210 plus, 211 minus, 220 bitwise not
  NODE_BINARY = 1011,        // left, right; id = the operator's token kind
};

struct STreeNode {
  int32_t kind;         // TreeNodeKind
  int32_t id;           // function id, variable id or operator token kind
  int32_t scope;        // the scope of a NODE_VARIABLE_SCOPED node
  SValue value;         // the value of a constant node
  int32_t count;        // number of children
  int32_t room;         // of a tree in an arena: the nodes the child array has room for
  STreeNode* children;  // count nodes in one owned block
  int32_t position;     // byte offset in the source
};

// Releases a tree: every node's value, then every child array reachable from root (each once, even
// when reached twice), then root's own value; root itself is freed only when freeRoot is set (it must
// then be a block of the memory manager).
void Code_FreeTree(STreeNode* root, bool freeRoot);
// Releases the node's subtree and makes it an empty statement at a source position, ready for reuse.
void Code_ResetNode(STreeNode* node, int32_t position);

// Room for the nodes of one tree, given back all at once: child arrays are carved one after another
// from chunks of 1 KB, small records of the memory manager that the next tree reuses; an array larger
// than a chunk gets a tracked block of its own. A child array that outgrows its room moves on, leaving
// the old room unused until the arena goes. Like the small records, arenas belong to the main thread.
class CTreeArena {
 public:
  CTreeArena() = default;
  ~CTreeArena();
  CTreeArena(const CTreeArena&) = delete;
  CTreeArena& operator=(const CTreeArena&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Room for n nodes (n > 0), their bytes as they were: each is written before it is read.
  STreeNode* Take(int32_t n);

 private:
  struct Link {
    Link* next;
  };
  static constexpr size_t kChunkBytes = 1024;
  // The nodes follow the link, which keeps them on the alignment of a node.
  static constexpr size_t kHead = (sizeof(Link) + alignof(STreeNode) - 1) / alignof(STreeNode) * alignof(STreeNode);
  static constexpr int32_t kChunkNodes = static_cast<int32_t>((kChunkBytes - kHead) / sizeof(STreeNode));
  STreeNode* newChunk();
  STreeNode* ownBlock(int32_t n);

  Link* m_chunks = nullptr;
  Link* m_blocks = nullptr;
  STreeNode* m_free = nullptr;
  STreeNode* m_end = nullptr;
};

// Releases the values of a tree built in an arena, root's too; the arena keeps the nodes and root is
// left without children.
void Code_FreeArenaTree(STreeNode* root);
