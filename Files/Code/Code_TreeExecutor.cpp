/*
 * Records a compile error and returns false for every code, leaving result untouched.
 */
#include "Files/Code/Code_TreeExecutor.h"

#include "Files/Code/Code_ErrorEntry.h"

bool Code_TreeExecute(CCode* code, CInstance*, CInstance*, SValue*) {
  Error_Compile(code, 0, "The tree executor is not available.");
  return false;
}
