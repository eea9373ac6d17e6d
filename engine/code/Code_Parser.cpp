/*
 * Turns a list of resolved items into a syntax tree by recursive descent, with precedence climbing
 * for binary operators. Both entry points clear the shared error flag, run a parser over the items
 * and take their result from that flag. A parsing method gets an item index and a node to fill,
 * and returns the index at which its caller goes on. After an error the callers see the flag and
 * unwind, leaving the tree partly built. Child arrays come from the arena if one is given,
 * otherwise from the memory manager.
 */
#include "engine/code/Code_Parser.h"

#include <cstring>

#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Resolver.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/code/Code_Tree.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kMaxArguments = 16;
// One above the highest level that binaryLevel() returns, so a minimum level of 6 admits no
// operator.
constexpr int32_t kBinaryLevels = 6;

// The precedence level of a binary operator (0 lowest), or -1 for any other item.
int32_t binaryLevel(int32_t kind) {
  switch (kind) {
    case TOKEN_AND:
    case TOKEN_OR:
    case TOKEN_XOR:
      return 0;
    // Within an expression this item compares. assignment() consumes the one that assigns before
    // it calls expression(), so the two uses do not collide.
    case TOKEN_ASSIGN:
    case TOKEN_LESS:
    case TOKEN_LESS_EQUAL:
    case TOKEN_EQUAL:
    case TOKEN_NOT_EQUAL:
    case TOKEN_GREATER_EQUAL:
    case TOKEN_GREATER:
      return 1;
    case TOKEN_BIT_OR:
    case TOKEN_BIT_AND:
    case TOKEN_BIT_XOR:
      return 2;
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT:
      return 3;
    case TOKEN_PLUS:
    case TOKEN_MINUS:
      return 4;
    case TOKEN_TIMES:
    case TOKEN_DIVIDE:
    case TOKEN_DIV:
    case TOKEN_MOD:
      return 5;
    default:
      return -1;
  }
}

bool isAssignmentOperator(int32_t kind) {
  switch (kind) {
    case TOKEN_ASSIGN:
    case TOKEN_PLUS_ASSIGN:
    case TOKEN_MINUS_ASSIGN:
    case TOKEN_TIMES_ASSIGN:
    case TOKEN_DIVIDE_ASSIGN:
    case TOKEN_OR_ASSIGN:
    case TOKEN_AND_ASSIGN:
    case TOKEN_XOR_ASSIGN:
      return true;
    default:
      return false;
  }
}

bool isUnaryOperator(int32_t kind) {
  return kind == TOKEN_NOT || kind == TOKEN_PLUS || kind == TOKEN_MINUS || kind == TOKEN_BIT_NOT;
}

// Makes room for at least n children without changing the count; new slots are zero outside an arena
// and unwritten in one (addChild writes each before it counts).
void reserveChildren(STreeNode* node, int32_t n, CTreeArena* arena) {
  if (arena) {
    if (n <= node->room) return;
    // An arena block cannot grow in place, so the children move to a new one and the old block
    // stays behind in the arena. Pointers to the old children no longer lead into the tree.
    STreeNode* grown = arena->Take(n);
    if (node->count > 0) std::memcpy(static_cast<void*>(grown), node->children, sizeof(STreeNode) * static_cast<size_t>(node->count));
    node->children = grown;
    node->room = n;
    return;
  }
  // Outside an arena the room field plays no part: the capacity is worked out from the size of the
  // allocated block.
  size_t capacity = MemoryManager::BlockSize(node->children) / sizeof(STreeNode);
  if (static_cast<size_t>(n) <= capacity) return;
  MemoryManager::ResizeRef(node->children, sizeof(STreeNode) * static_cast<size_t>(n), __FILE__, __LINE__);
}

// Appends an empty statement as the node's next child. The pointer holds only until the node's next
// child is added.
STreeNode* addChild(STreeNode* node, int32_t position, CTreeArena* arena) {
  size_t capacity = arena ? static_cast<size_t>(node->room) : MemoryManager::BlockSize(node->children) / sizeof(STreeNode);
  // Capacity runs 0, 2, 4, 8 and so on, unless the caller reserved an exact number first. The
  // child's address is taken after this step because growing may move the array.
  if (static_cast<size_t>(node->count) >= capacity)
    reserveChildren(node, capacity ? static_cast<int32_t>(capacity) * 2 : 2, arena);
  STreeNode* child = &node->children[node->count++];
  *child = STreeNode{};
  child->kind = NODE_EMPTY;
  child->position = position;
  return child;
}

// Turns a fresh node into one of a kind at a position.
void setNode(STreeNode* node, int32_t kind, int32_t position) {
  node->kind = kind;
  node->position = position;
}

// Moves the node's contents into a new first child and makes the node a fresh node of a kind around it.
void wrapNode(STreeNode* node, int32_t kind, int32_t id, int32_t position, int32_t room, CTreeArena* arena) {
  auto* children = arena ? arena->Take(room) : static_cast<STreeNode*>(MEM_ALLOC(sizeof(STreeNode) * static_cast<size_t>(room)));
  // The old contents, including the child array and the value, pass to the new first child. The
  // node is then overwritten without freeing anything, since the child now holds those pointers.
  // The node keeps its own address, so a caller's pointer to it now reaches the wrapper.
  children[0] = *node;
  *node = STreeNode{};
  node->kind = kind;
  node->id = id;
  node->position = position;
  node->children = children;
  node->count = 1;
  if (arena) node->room = room;
}

// One parse over one item list. A node passed down is its parent's newest child, and the parent
// gains no further child until that call returns, so the pointer stays good during the call.
class Parser {
 public:
  Parser(CCode* code, const SResolvedList* list, CTreeArena* arena)
      : m_code(code), m_arena(arena), m_failed(Error_FlagWord()) {
    if (list->count > 0) {
      m_items = list->items;
      m_last = list->count - 1;
    }
  }

  void Program(STreeNode* root) {
    Code_ResetNode(root, at(0).position);
    if (at(0).kind == TOKEN_END) {
      root->kind = NODE_EMPTY_PROGRAM;
      return;
    }
    // A leading block becomes the root itself rather than a child of it. Nothing but semicolons
    // may follow its end, and statement() has already skipped those.
    if (at(0).kind == TOKEN_BEGIN) {
      int32_t i = statement(0, root);
      if (!failed() && at(i).kind != TOKEN_END) fail(i, "Program ends before end of the code.");
      return;
    }
    setNode(root, NODE_BLOCK, at(0).position);
    for (int32_t i = 0; at(i).kind != TOKEN_END && !failed();) i = statement(i, addChild(root, at(i).position));
  }

  void Expression(STreeNode* root) {
    Code_ResetNode(root, at(0).position);
    if (at(0).kind == TOKEN_END) {
      root->kind = NODE_CONSTANT;
      Value_SetReal(&root->value, 0.0);
      return;
    }
    expression(0, root);
  }

 private:
  // The item at an index; past the end, the last item (the end of the text).
  const SResolvedToken& at(int32_t i) const { return m_items[i < m_last ? i : m_last]; }

  // Whether an error was recorded since the parse began (the error flag, read where it lies).
  bool failed() const { return *m_failed; }

  // Returns the index it was given, so a method can record an error and leave in one statement.
  int32_t fail(int32_t i, const char* message) {
    Error_Compile(m_code, at(i).position, message);
    return i;
  }

  // Counts one more level of nesting; false (after an error) when the code nests too deeply.
  bool enter(int32_t i) {
    if (++m_depth <= kCodeMaxNesting) return true;
    fail(i, "Code is nested too deeply.");
    return false;
  }

  int32_t skipSemicolons(int32_t i) const {
    while (at(i).kind == TOKEN_SEMICOLON) ++i;
    return i;
  }

  int32_t statement(int32_t i, STreeNode* node) {
    int32_t saved = m_depth;
    if (enter(i)) i = statementBody(i, node);
    m_depth = saved;
    // Semicolons after a statement are skipped here, so callers can test directly for what comes
    // next: in "if (a) b = 1; else b = 2" the if case finds the else straight away.
    return failed() ? i : skipSemicolons(i);
  }

  int32_t statementBody(int32_t i, STreeNode* node) {
    int32_t kind = at(i).kind;
    // Keyword statements take the position of the item after the keyword, not of the keyword
    // itself.
    int32_t next = at(i + 1).position;
    switch (kind) {
      case RESOLVED_FUNCTION:
        return call(i, node);
      case TOKEN_BEGIN:
        setNode(node, NODE_BLOCK, next);
        return statementsUntilEnd(i + 1, node);
      case TOKEN_IF: {
        setNode(node, NODE_IF, next);
        // The children are condition, body and, if there is an else, its statement; a count of 2
        // or 3 tells the forms apart.
        reserveChildren(node, 3);
        i = expression(i + 1, addChild(node, next));
        if (failed()) return i;
        if (at(i).kind == TOKEN_THEN) ++i;
        i = statement(i, addChild(node, at(i).position));
        if (failed() || at(i).kind != TOKEN_ELSE) return i;
        return statement(i + 1, addChild(node, at(i + 1).position));
      }
      case TOKEN_WHILE:
      case TOKEN_WITH:
      case TOKEN_REPEAT: {
        setNode(node, kind == TOKEN_WHILE ? NODE_WHILE : kind == TOKEN_WITH ? NODE_WITH : NODE_REPEAT, next);
        reserveChildren(node, 2);
        i = expression(i + 1, addChild(node, next));
        if (failed()) return i;
        // After repeat, a do is left in place because it begins a do-until statement that forms
        // the body.
        if (kind != TOKEN_REPEAT && at(i).kind == TOKEN_DO) ++i;
        return statement(i, addChild(node, at(i).position));
      }
      // The body is child 0 and the condition child 1, the reverse of while.
      case TOKEN_DO: {
        setNode(node, NODE_DO, next);
        reserveChildren(node, 2);
        i = statement(i + 1, addChild(node, next));
        if (failed()) return i;
        if (at(i).kind != TOKEN_UNTIL) return fail(i, "Keyword until expected.");
        return expression(i + 1, addChild(node, at(i + 1).position));
      }
      case TOKEN_FOR:
        return forStatement(i, node);
      case TOKEN_EXIT:
      case TOKEN_BREAK:
      case TOKEN_CONTINUE:
        setNode(node, kind == TOKEN_EXIT ? NODE_EXIT : kind == TOKEN_BREAK ? NODE_BREAK : NODE_CONTINUE, next);
        return i + 1;
      case TOKEN_RETURN:
        setNode(node, NODE_RETURN, next);
        reserveChildren(node, 1);
        // A value is required, so a return followed directly by a semicolon is an error; exit is
        // the form without one.
        return expression(i + 1, addChild(node, next));
      case TOKEN_SWITCH:
        setNode(node, NODE_SWITCH, next);
        i = expression(i + 1, addChild(node, next));
        if (failed()) return i;
        if (at(i).kind != TOKEN_BEGIN) return fail(i, "Symbol {  expected.");
        // Child 0 is the switch value. The case and default labels follow as siblings of the
        // statements they precede, in source order, so a label node does not contain its
        // statements.
        return statementsUntilEnd(i + 1, node);
      case TOKEN_CASE:
        setNode(node, NODE_CASE, next);
        reserveChildren(node, 1);
        i = expression(i + 1, addChild(node, next));
        if (failed()) return i;
        return at(i).kind == TOKEN_COLON ? i + 1 : fail(i, "Symbol : expected.");
      case TOKEN_DEFAULT:
        setNode(node, NODE_DEFAULT, next);
        return at(i + 1).kind == TOKEN_COLON ? i + 2 : fail(i + 1, "Symbol : expected.");
      case TOKEN_VAR:
      case TOKEN_GLOBALVAR:
        return declaration(i, node);
      // Reached where a statement is expected but a semicolon stands, as in "while (a);", whose
      // body becomes an empty node.
      case TOKEN_SEMICOLON:
        setNode(node, NODE_EMPTY, at(i).position);
        return i + 1;
      case TOKEN_END:
        return fail(i, "Unexpected end of code reached.");
      default:
        return assignment(i, node);
    }
  }

  // Statements into node until "end" or '}', which is consumed.
  int32_t statementsUntilEnd(int32_t i, STreeNode* node) {
    while (at(i).kind != TOKEN_END_BLOCK) {
      // Tested before statement() so that a missing end is reported as such and not as an
      // unexpected end of code.
      if (at(i).kind == TOKEN_END) return fail(i, "Symbol  } expected.");
      i = statement(i, addChild(node, at(i).position));
      if (failed()) return i;
    }
    return i + 1;
  }

  int32_t forStatement(int32_t i, STreeNode* node) {
    setNode(node, NODE_FOR, at(i + 1).position);
    if (at(i + 1).kind != TOKEN_OPEN) return fail(i + 1, "Symbol ( expected.");
    reserveChildren(node, 4);
    // The children are start, condition, step and body, in that order. The semicolon after the
    // start is skipped by statement(), while the one after the condition is skipped below because
    // expression() leaves it.
    i = statement(i + 2, addChild(node, at(i + 2).position));
    if (failed()) return i;
    i = expression(i, addChild(node, at(i).position));
    if (failed()) return i;
    if (at(i).kind == TOKEN_SEMICOLON) ++i;
    i = statement(i, addChild(node, at(i).position));
    if (failed()) return i;
    if (at(i).kind != TOKEN_CLOSE) return fail(i, "Symbol ) expected.");
    return statement(i + 1, addChild(node, at(i + 1).position));
  }

  // "var" or "globalvar" and the variable names that follow, each optionally followed by ','.
  int32_t declaration(int32_t i, STreeNode* node) {
    setNode(node, at(i).kind == TOKEN_VAR ? NODE_VAR : NODE_GLOBALVAR, at(i + 1).position);
    // Commas are optional, so the list runs on to the first item that is not a variable. A
    // following statement that starts with a variable therefore needs a semicolon before it, or
    // its name is taken as one more declaration.
    for (++i; at(i).kind == RESOLVED_VARIABLE; ++i) {
      if (at(i).id < VARIABLE_USER_BASE) return fail(i, "Cannot redeclare a builtin variable.");
      STreeNode* name = addChild(node, at(i).position);
      setNode(name, NODE_CONSTANT, at(i).position);
      name->id = at(i).id;
      if (at(i + 1).kind == TOKEN_COMMA) ++i;
    }
    return i;
  }

  int32_t assignment(int32_t i, STreeNode* node) {
    setNode(node, NODE_ASSIGN, at(i).position);
    reserveChildren(node, 2);
    // The target is read with postfix() and not expression(), which would take the assignment
    // operator for a comparison.
    i = postfix(i, addChild(node, at(i).position));
    if (failed()) return i;
    if (node->children[0].kind != NODE_VARIABLE) return fail(i, "Variable name expected.");
    if (!isAssignmentOperator(at(i).kind)) return fail(i, "Assignment operator expected.");
    // The operator's item kind is kept as the node's id, so plain and compound assignments share
    // one node kind.
    node->id = at(i).kind;
    return expression(i + 1, addChild(node, at(i + 1).position));
  }

  int32_t call(int32_t i, STreeNode* node) {
    if (at(i).kind != RESOLVED_FUNCTION) return fail(i, "Function name expected.");
    setNode(node, NODE_CALL, at(i).position);
    node->id = at(i).id;
    if (at(++i).kind != TOKEN_OPEN) return fail(i, "Symbol ( expected.");
    ++i;
    // A comma must be followed by another argument: in "f(1,)" expression() meets the closing
    // bracket and fails.
    if (at(i).kind != TOKEN_CLOSE) {
      for (;;) {
        i = expression(i, addChild(node, at(i).position));
        if (failed()) return i;
        if (at(i).kind == TOKEN_COMMA) {
          ++i;
          continue;
        }
        if (at(i).kind == TOKEN_CLOSE) break;
        return fail(i, at(i).kind == TOKEN_END ? "Symbol ) expected." : "Symbol , or ) expected.");
      }
    }
    // The node's children are exactly the arguments, so count can be compared directly. A negative
    // declared count accepts any number up to kMaxArguments.
    int32_t declared = Code_Function_ArgCount(node->id);
    if (node->count > kMaxArguments || (declared >= 0 && declared != node->count))
      return fail(i, "Wrong number of arguments to function or script.");
    return i + 1;
  }

  int32_t expression(int32_t i, STreeNode* node) { return binary(i, node, 0); }

  // Operators of minLevel and above, each level left-associative (precedence climbing).
  int32_t binary(int32_t i, STreeNode* node, int32_t minLevel) {
    int32_t saved = m_depth;
    i = postfix(i, node);
    for (int32_t level = binaryLevel(at(i).kind); !failed() && level >= minLevel; level = binaryLevel(at(i).kind)) {
      // Each operator in a chain pushes the earlier ones a level deeper in the tree, even though
      // this loop does not recurse for them, so each counts as nesting.
      if (!enter(i)) break;
      wrapNode(node, NODE_BINARY, at(i).kind, node->position, 2);
      STreeNode* right = addChild(node, at(i + 1).position);
      i = binary(i + 1, right, level + 1 < kBinaryLevels ? level + 1 : kBinaryLevels);
    }
    m_depth = saved;
    return i;
  }

  // A primary followed by any number of '.' variable pairs.
  int32_t postfix(int32_t i, STreeNode* node) {
    int32_t saved = m_depth;
    i = primary(i, node);
    while (!failed() && at(i).kind == TOKEN_DOT) {
      if (at(i + 1).kind != RESOLVED_VARIABLE) {
        fail(i + 1, "Variable name expected.");
        break;
      }
      if (!enter(i + 1)) break;
      // What stood before the dot becomes child 0, the scope: "a.b.c" ends as c, holding b, which
      // holds a. Indices that follow belong to the newest name.
      wrapNode(node, NODE_VARIABLE, at(i + 1).id, at(i + 1).position, variableRoom());
      i = indices(i + 2, node);
    }
    m_depth = saved;
    return i;
  }

  int32_t primary(int32_t i, STreeNode* node) {
    int32_t saved = m_depth;
    if (enter(i)) i = primaryBody(i, node);
    m_depth = saved;
    return i;
  }

  int32_t primaryBody(int32_t i, STreeNode* node) {
    const SResolvedToken& item = at(i);
    switch (item.kind) {
      case RESOLVED_CONSTANT:
        setNode(node, NODE_CONSTANT, item.position);
        Value_Free(&node->value);
        Value_Copy(&node->value, &item.value);
        return i + 1;
      case RESOLVED_FUNCTION:
        return call(i, node);
      case RESOLVED_VARIABLE: {
        setNode(node, NODE_VARIABLE, item.position);
        node->id = item.id;
        reserveChildren(node, variableRoom());
        STreeNode* scope = addChild(node, item.position);
        setNode(scope, NODE_CONSTANT, item.position);
        // A name without a dot gets this constant in the scope slot, so indices start at child 1
        // in both forms.
        Value_SetReal(&scope->value, -6.0);
        return indices(i + 1, node);
      }
      case TOKEN_OPEN:
        // The inner expression fills the same node, so brackets leave no trace in the tree. In "(2
        // + 3) * 4" the node becomes the sum, and the caller's loop then wraps it in the product.
        i = expression(i + 1, node);
        if (failed()) return i;
        return at(i).kind == TOKEN_CLOSE ? i + 1 : fail(i, "Symbol ) expected.");
      default:
        if (!isUnaryOperator(item.kind)) return fail(i, "Unexpected symbol in expression.");
        setNode(node, NODE_UNARY, item.position);
        node->id = item.kind;
        reserveChildren(node, 1);
        // The operand is a postfix, so a sign or negation covers the dots and indices after it but
        // stops before a binary operator: "-a.b * c" is (-(a.b)) * c.
        return postfix(i + 1, addChild(node, at(i + 1).position));
    }
  }

  // The optional '[' index, index ']' of a variable node; empty brackets add no index.
  int32_t indices(int32_t i, STreeNode* node) {
    if (at(i).kind != TOKEN_OPEN_INDEX) return i;
    if (at(++i).kind == TOKEN_CLOSE_INDEX) return i + 1;
    // Counted apart from the node's count, which also includes the scope child.
    int32_t given = 0;
    for (;;) {
      i = expression(i, addChild(node, at(i).position));
      if (failed()) return i;
      ++given;
      if (at(i).kind == TOKEN_COMMA) {
        ++i;
        continue;
      }
      if (at(i).kind == TOKEN_CLOSE_INDEX) break;
      return fail(i, at(i).kind == TOKEN_END ? "Symbol ] expected." : "Symbol , or ] expected.");
    }
    ++i;
    // Extra indices are parsed in full before this check, so an error inside one of them is
    // reported first.
    return given > 2 ? fail(i, "Only 1- and 2-dimensional arrays are supported.") : i;
  }

  // The member wrappers hide the free functions of the same name, hence the leading "::" to reach
  // those.
  STreeNode* addChild(STreeNode* node, int32_t position) { return ::addChild(node, position, m_arena); }
  // Room for a variable's scope and indices; in an arena, for the scope alone (indices are rare, and
  // room left over stays taken until the arena goes).
  int32_t variableRoom() const { return m_arena ? 1 : 3; }
  void reserveChildren(STreeNode* node, int32_t n) { ::reserveChildren(node, n, m_arena); }
  void wrapNode(STreeNode* node, int32_t kind, int32_t id, int32_t position, int32_t room) {
    ::wrapNode(node, kind, id, position, room, m_arena);
  }

  CCode* m_code;
  // The items, and the index of the last (the end of the text); an empty list reads as that end alone.
  static inline const SResolvedToken kEnd = {TOKEN_END, 0, {}, 0};
  const SResolvedToken* m_items = &kEnd;
  int32_t m_last = 0;
  CTreeArena* m_arena;
  const bool* m_failed;
  // Shared by all methods, so nesting through statements, operators, dots and brackets adds up
  // against one limit.
  int32_t m_depth = 0;
};

}  // namespace

// A null list or root gives false with the error flag clear, so the return value, not the flag,
// shows that case. With a null arena the child arrays are allocated through the memory manager.
bool Code_ParseProgram(CCode* code, SResolvedList* resolved, STreeNode* root, CTreeArena* arena) {
  Error_ClearFlag();
  if (!resolved || !root) return false;
  Parser(code, resolved, arena).Program(root);
  return !Error_Flag();
}

bool Code_ParseExpression(CCode* code, SResolvedList* resolved, STreeNode* root, CTreeArena* arena) {
  Error_ClearFlag();
  if (!resolved || !root) return false;
  Parser(code, resolved, arena).Expression(root);
  return !Error_Flag();
}
