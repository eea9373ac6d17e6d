#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Generator.h"
#include "engine/code/Code_Parser.h"
#include "engine/code/Code_Resolver.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Generates the bytecode of a compiled tree; an empty buffer means no back end (a constant, or a
// program without statements).
void generateBytecode(CCode* code) {
  VMBuffer* words = nullptr;
  VMBuffer* debug = nullptr;
  VMCodeGenerator generator;
  if (code->kind == CODE_KIND_PROGRAM) generator.GenerateProgram(&code->tree);
  if (code->kind == CODE_KIND_EXPRESSION) generator.GenerateExpression(&code->tree);
  generator.Finish(&words, &debug);
  delete code->bytecode;
  delete code->debugInfo;
  if (words->size == 0) {
    delete words;
    words = nullptr;
  }
  if (debug->size == 0) {
    delete debug;
    debug = nullptr;
  }
  code->bytecode = words;
  code->debugInfo = debug;
}

}  // namespace

bool Code_BytecodeGeneratorAvailable() { return true; }

bool CCode::Compile(const char* newName) {
  setName(newName);
  if (compiled) {
    Error_Compile(this, 0, "Internal Error: Recompiling compiled code.");
    return false;
  }
  // The tokens of an everyday text (up to about 600 bytes) and their resolved items (up to 256) lie on
  // this frame instead of in blocks of their own: they are gone when the compile ends.
  alignas(SToken) char scratch[16 * 1024];
  STokenList tokens;
  tokens.scratch = scratch;
  tokens.scratchBytes = sizeof scratch;
  SResolvedToken resolvedRoom[256];
  SResolvedList resolved;
  resolved.scratch = resolvedRoom;
  resolved.scratchCount = 256;
  bool ok = Code_Tokenize(this, &tokens) && Code_Resolve(this, &tokens, &resolved);
  if (ok) {
    // The tree of an earlier, failed compile goes first.
    freeTree();
    m_treeArena = new CTreeArena();
    ok = kind == CODE_KIND_PROGRAM ? Code_ParseProgram(this, &resolved, &tree, m_treeArena)
                                   : Code_ParseExpression(this, &resolved, &tree, m_treeArena);
  }
  ok = ok && Code_Fold(this, &tree, m_treeArena);
  if (ok) {
    if (kind == CODE_KIND_EXPRESSION && tree.kind == NODE_CONSTANT) {
      Value_Free(&constant);
      Value_Copy(&constant, &tree.value);
      kind = CODE_KIND_CONSTANT;
    }
    compiled = true;
    if (Runner_Settings().runtimeCodeOnBytecode) {
      if (m_textOwned) MEM_FREE(text);
      text = String_Duplicate(source);
      m_textOwned = true;
      if (Code_BytecodeGeneratorAvailable())
        generateBytecode(this);
      else
        m_runsOnTree = true;
      // Code with bytecode never runs its tree: the tree's room goes back at once.
      if (bytecode) freeTree();
    }
  }
  Code_FreeTokens(&tokens);
  Code_FreeResolved(&resolved);
  return ok;
}
