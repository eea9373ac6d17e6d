#include "Files/Code/Code_Parser.h"

#include "Files/Code/Code_ErrorEntry.h"
#include "Files/Code/Code_Resolver.h"
#include "Files/Code/Code_Tokenizer.h"
#include "Files/Code/Code_Tree.h"

namespace {

bool onlyTheEnd(const SResolvedList* resolved) {
  return resolved && resolved->count >= 1 && resolved->items[0].kind == TOKEN_END;
}

}  // namespace

// Until the parser exists, only an empty list can be parsed: an empty program.
bool Code_ParseProgram(CCode* code, SResolvedList* resolved, STreeNode* root) {
  Error_ClearFlag();
  if (onlyTheEnd(resolved)) {
    Code_ResetNode(root, resolved->items[0].position);
    root->kind = NODE_EMPTY_PROGRAM;
    return true;
  }
  Error_Compile(code, 0, "The code parser is not available.");
  return false;
}

// Until the parser exists, only an empty list can be parsed: the constant real 0.
bool Code_ParseExpression(CCode* code, SResolvedList* resolved, STreeNode* root) {
  Error_ClearFlag();
  if (onlyTheEnd(resolved)) {
    Code_ResetNode(root, resolved->items[0].position);
    root->kind = NODE_CONSTANT;
    return true;
  }
  Error_Compile(code, 0, "The code parser is not available.");
  return false;
}
