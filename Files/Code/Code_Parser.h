// The third phase of the run-time compiler: a parse tree from the resolved token list.
#pragma once

class CCode;
struct SResolvedList;
struct STreeNode;

// Parses a program into root (reset first, error flag cleared); false when an error was recorded. A
// partial tree is left for the code object to release.
bool Code_ParseProgram(CCode* code, SResolvedList* resolved, STreeNode* root);
// Parses one expression into root; an empty list gives the constant real 0.
bool Code_ParseExpression(CCode* code, SResolvedList* resolved, STreeNode* root);
