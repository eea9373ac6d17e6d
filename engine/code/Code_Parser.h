// The third phase of the run-time compiler: a recursive-descent parser that turns the resolved token
// list into a parse tree (a program for a kind-1 code, one expression for a kind-2 code).
#pragma once
#include <cstdint>

class CCode;
class CTreeArena;
struct SResolvedList;
struct STreeNode;

// The deepest nesting of statements and expressions a code may have (each operator of a chain counts
// as one level), so that the walks over the tree stay well inside the stack.
inline constexpr int32_t kCodeMaxNesting = 1000;

// Parses a program into root (reset first, error flag cleared); false when an error was recorded. A
// partial tree is left for the code object to release. With an arena, every child array is carved
// from it (root must then have no children, or children of the same arena) and the tree goes with
// Code_FreeArenaTree and the arena; without one, each is a block of the memory manager.
bool Code_ParseProgram(CCode* code, SResolvedList* resolved, STreeNode* root, CTreeArena* arena = nullptr);
// Parses one expression into root; an empty list gives the constant real 0. Items after the expression
// are not examined.
bool Code_ParseExpression(CCode* code, SResolvedList* resolved, STreeNode* root, CTreeArena* arena = nullptr);
