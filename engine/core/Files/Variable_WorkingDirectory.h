// working_directory: the folder of the game file, with its final separator, against which the file
// access policy resolves names. Set once the game file's path is known, freed at exit.
#pragma once

// Takes the folder of the game file named in the run settings, once (nothing when it is already set):
// the path up to and including its last '/' (else its last '\'), logged on the runner console; the empty
// text when the path has no separator or only one at its start.
void Variable_SetWorkingDirectory();
// The folder; null while it is unset.
const char* Variable_CurrentWorkingDirectory();
// Frees the folder; it is unset again.
void Variable_FreeWorkingDirectory();
