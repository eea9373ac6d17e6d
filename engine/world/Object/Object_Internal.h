// What the object files share among themselves.
#pragma once

// Records that an object's sprite word carried bit 31 (the flag is never cleared again).
void Object_NoteSpriteFlag();
// Counts the changes that may free or move a node of an object's instance lists other than by that
// instance's own AddInstance and RemoveInstance (lists cleared, followed or not, parents changed): the
// nodes an instance noted at another count are not trusted.
uint32_t Object_ListEpoch();
// The word Object_ListEpoch reads; it never moves.
const uint32_t* Object_ListEpochWord();
void Object_NoteListsRemade();
// Counts the destroyed records whose flag was cleared again (a copy or a saved record written over
// them): the with copies' counts of items destroyed (CObject::SListCopy) hold only while it stays.
uint64_t Instance_Revivals();
void Instance_NoteRevival();
