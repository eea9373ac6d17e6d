// The second and fourth phases of the run-time compiler: resolution of the token list into function
// ids, constants and variable ids, and folding of the parse tree.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CCode;
class CTreeArena;
struct STokenList;
struct STreeNode;

// Resolved kinds: 5 constant, 6 function, 7 variable, -1 error; other tokens keep their kind.
enum ResolvedKind : int32_t {
  RESOLVED_ERROR = -1,
  RESOLVED_CONSTANT = 5,
  RESOLVED_FUNCTION = 6,
  RESOLVED_VARIABLE = 7,
};

struct SResolvedToken {
  int32_t kind;
  int32_t id;        // function id or variable id, else 0
  SValue value;      // the constant's value, else real 0
  int32_t position;  // the token's position in the source
};

struct SResolvedList {
  int32_t count = 0;
  SResolvedToken* items = nullptr;
  // Room the caller lends for the items (e.g. on its stack), taken when they fit in it; the list never
  // frees it, and it stays lent when the list is freed.
  SResolvedToken* scratch = nullptr;
  int32_t scratchCount = 0;
};

// Resolves every token in order (clearing the error flag first): a name followed by '(' becomes a
// function id ("Unknown function or script: " and the name when there is none), any other name a
// constant (resources first) or else a variable id, numbers and strings constants. False at the first
// error; the list then holds the items resolved so far.
bool Code_Resolve(CCode* code, STokenList* tokens, SResolvedList* resolved);
// The value of a number token's text: hexadecimal after a leading '$', else decimal with an optional
// fraction, computed digit by digit.
double Code_NumberValue(const char* text);
// Frees the items' values and the array; the list is empty afterwards.
void Code_FreeResolved(SResolvedList* resolved);
// Folds the tree depth first: variables declared by an earlier "var" become locals, variables with a
// constant scope and no index get that scope (rounded), operators on constants are replaced by their
// results and constant case labels are marked. False when an error was recorded. A tree built in an
// arena is named by it: the child arrays folding drops then stay with the arena.
bool Code_Fold(CCode* code, STreeNode* root, const CTreeArena* arena = nullptr);
