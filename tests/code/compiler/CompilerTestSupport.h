// Shared by the compiler and tree-executor tests: a fixture that leaves the name, function, constant and
// variable tables empty after each test, the runs of the compiler phases, a readable form of parse trees
// and the expected text of a compile error.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Parser.h"
#include "engine/code/Code_Resolver.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/code/Code_Tree.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/VarStore/Variable.h"

namespace compilertest {

class CompilerTest : public testing::Test {
 protected:
  void SetUp() override {
    Error_FreeState();
    Variable_CreateGlobals();
    savedOption = Option_Get().words[kOptUninitialisedAreErrors / 4];
    Runner_Settings().runtimeCodeOnBytecode = 1;
  }
  void TearDown() override {
    Option_Get().words[kOptUninitialisedAreErrors / 4] = savedOption;
    Runner_Settings().runtimeCodeOnBytecode = 1;
    Code_Constant_Free();
    Code_Function_Clear();
    Variable_Free();
    Error_FreeState();
  }
  static void SetUninitialisedAreErrors(bool on) { Option_Get().words[kOptUninitialisedAreErrors / 4] = on ? 1 : 0; }

  uint32_t savedOption = 0;
};

// "Error in code at line L:\n   <line text>\n\nat position P: <message>" as Error_Compile makes it.
inline std::string ProgramError(int line, const std::string& lineText, int position, const std::string& message) {
  return "Error in code at line " + std::to_string(line) + ":\n   " + lineText + "\n\nat position " +
         std::to_string(position) + ": " + message;
}

inline std::string LastError() { return Error_LastText() ? Error_LastText() : "<no error>"; }

// A built-in that does nothing, for name resolution.
inline BUILTIN(NoOp) {}

inline std::string OperatorText(int32_t kind) {
  switch (kind) {
    case TOKEN_ASSIGN: return "=";
    case TOKEN_PLUS_ASSIGN: return "+=";
    case TOKEN_MINUS_ASSIGN: return "-=";
    case TOKEN_TIMES_ASSIGN: return "*=";
    case TOKEN_DIVIDE_ASSIGN: return "/=";
    case TOKEN_OR_ASSIGN: return "|=";
    case TOKEN_AND_ASSIGN: return "&=";
    case TOKEN_XOR_ASSIGN: return "^=";
    case TOKEN_AND: return "&&";
    case TOKEN_OR: return "||";
    case TOKEN_NOT: return "!";
    case TOKEN_LESS: return "<";
    case TOKEN_LESS_EQUAL: return "<=";
    case TOKEN_EQUAL: return "==";
    case TOKEN_NOT_EQUAL: return "!=";
    case TOKEN_GREATER_EQUAL: return ">=";
    case TOKEN_GREATER: return ">";
    case TOKEN_PLUS: return "+";
    case TOKEN_MINUS: return "-";
    case TOKEN_TIMES: return "*";
    case TOKEN_DIVIDE: return "/";
    case TOKEN_DIV: return "div";
    case TOKEN_MOD: return "mod";
    case TOKEN_XOR: return "xor";
    case TOKEN_BIT_OR: return "|";
    case TOKEN_BIT_AND: return "&";
    case TOKEN_BIT_XOR: return "^";
    case TOKEN_BIT_NOT: return "~";
    case TOKEN_SHIFT_LEFT: return "<<";
    case TOKEN_SHIFT_RIGHT: return ">>";
    default: return "op" + std::to_string(kind);
  }
}

inline std::string ValueText(const SValue& v) {
  if (Value_Kind(&v) == KIND_STRING) return "\"" + std::string(v.value.text ? v.value.text : "") + "\"";
  if (Value_Kind(&v) != KIND_REAL) return "kind" + std::to_string(Value_Kind(&v));
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v.value.real);
  return text;
}

// The readable form of a tree: variables as name{scope}[indices] (kind 7) or name@scope (kind 8), calls
// as name(args), operators in parentheses, statements by keyword, blocks in braces.
inline std::string Dump(const STreeNode& n) {
  auto child = [&](int32_t i) { return i < n.count ? Dump(n.children[i]) : std::string("?"); };
  auto list = [&](int32_t from, const char* separator) {
    std::string out;
    for (int32_t i = from; i < n.count; ++i) out += (i > from ? separator : "") + Dump(n.children[i]);
    return out;
  };
  switch (n.kind) {
    case NODE_EMPTY_PROGRAM: return "<program>";
    case NODE_EMPTY: return "<empty>";
    case NODE_CONSTANT: return ValueText(n.value);
    case NODE_CALL: {
      const SBuiltInFunction* f = Code_Function_Get(n.id);
      std::string name = f ? f->name : "fn" + std::to_string(n.id);
      return name + "(" + list(0, ", ") + ")";
    }
    case NODE_VARIABLE: {
      std::string out = std::string(Code_Variable_GetName(n.id)) + "{" + child(0) + "}";
      if (n.count > 1) out += "[" + list(1, ",") + "]";
      return out;
    }
    case NODE_VARIABLE_SCOPED: return std::string(Code_Variable_GetName(n.id)) + "@" + std::to_string(n.scope);
    case NODE_IF: return "if(" + list(0, "; ") + ")";
    case NODE_WHILE: return "while(" + list(0, "; ") + ")";
    case NODE_DO: return "do(" + list(0, "; ") + ")";
    case NODE_FOR: return "for(" + list(0, "; ") + ")";
    case NODE_REPEAT: return "repeat(" + list(0, "; ") + ")";
    case NODE_EXIT: return "exit";
    case NODE_BREAK: return "break";
    case NODE_CONTINUE: return "continue";
    case NODE_WITH: return "with(" + list(0, "; ") + ")";
    case NODE_RETURN: return "return(" + child(0) + ")";
    case NODE_SWITCH: return "switch(" + child(0) + "; " + list(1, "; ") + ")";
    case NODE_CASE: return "case(" + child(0) + ")";
    case NODE_CASE_CONSTANT: return "case#(" + child(0) + ")";
    case NODE_DEFAULT: return "default";
    case NODE_VAR:
    case NODE_GLOBALVAR: {
      std::string out = n.kind == NODE_VAR ? "var(" : "globalvar(";
      for (int32_t i = 0; i < n.count; ++i) out += (i ? "," : "") + std::string(Code_Variable_GetName(n.children[i].id));
      return out + ")";
    }
    case NODE_ASSIGN: return child(0) + " " + OperatorText(n.id) + " " + child(1);
    case NODE_BLOCK: return "{" + list(0, "; ") + "}";
    case NODE_UNARY: return "(" + OperatorText(n.id) + child(0) + ")";
    case NODE_BINARY: return "(" + child(0) + " " + OperatorText(n.id) + " " + child(1) + ")";
    default: return "node" + std::to_string(n.kind);
  }
}

// The outcome of running the phases up to the parser (and the folder when asked) over a text.
struct ParseResult {
  bool ok = false;
  std::string tree;   // Dump of the tree, also of a partial one
  std::string error;  // the last error text when not ok
};

inline ParseResult Parse(const char* source, bool expression = false, bool fold = false) {
  CCode* code = CCode::ConstructFromText(source, expression);
  STokenList tokens;
  SResolvedList resolved;
  ParseResult r;
  r.ok = Code_Tokenize(code, &tokens) && Code_Resolve(code, &tokens, &resolved);
  if (r.ok)
    r.ok = expression ? Code_ParseExpression(code, &resolved, &code->tree) : Code_ParseProgram(code, &resolved, &code->tree);
  if (r.ok && fold) r.ok = Code_Fold(code, &code->tree);
  r.tree = Dump(code->tree);
  if (!r.ok) r.error = LastError();
  Code_FreeTokens(&tokens);
  Code_FreeResolved(&resolved);
  delete code;
  return r;
}

}  // namespace compilertest
