// The path and script built-ins of the resource family.
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Resource_Internal.h"
#include "engine/world/Path/Path.h"
#include "engine/code/Script.h"

namespace {

// A path query: the value of an existing path, else -1.
template <typename Query>
void pathQuery(SValue& result, int32_t argc, SValue* args, Query query) {
  // The -1 goes in before the lookup, so a missing path needs no branch of its own. A script can't
  // tell it from a genuine -1: a path with a point at x = -1 gives the same answer as no path at
  // all.
  Resource_SetReal(result, -1.0);
  ResourceArgs a(argc, args);
  // The query runs only on a path that was found, so the callables below use their reference
  // unchecked. They get the whole argument list, with the path index still in slot 0, which is why
  // their own arguments start at 1.
  if (const CPath* path = Path_Get(a.index(0))) Resource_SetReal(result, query(*path, a));
}

// A path change: applied to an existing path, nothing otherwise.
template <typename Change>
void pathChange(int32_t argc, SValue* args, Change change) {
  ResourceArgs a(argc, args);
  // A missing path is skipped without an error. No result is handed in, so the built-ins made with
  // this leave theirs as the caller set it.
  if (CPath* path = Path_Get(a.index(0))) change(*path, a);
}

}  // namespace

BUILTIN(F_PathGetLength) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs&) { return static_cast<double>(p.GetLength()); });
}
BUILTIN(F_PathGetKind) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs&) { return static_cast<double>(p.GetKind()); });
}
BUILTIN(F_PathGetClosed) {
  // An existing path answers 1 or 0, so the -1 from pathQuery still tells a missing path from an
  // open one.
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs&) { return p.GetClosed() ? 1.0 : 0.0; });
}
BUILTIN(F_PathGetPrecision) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs&) { return static_cast<double>(p.GetPrecision()); });
}
BUILTIN(F_PathGetNumber) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs&) { return static_cast<double>(p.GetNumber()); });
}
BUILTIN(F_PathGetPointX) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetPoint(x.singleIndex(1)).x); });
}
BUILTIN(F_PathGetPointY) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetPoint(x.singleIndex(1)).y); });
}
BUILTIN(F_PathGetPointSpeed) {
  pathQuery(result, argc, args,
            [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetPoint(x.singleIndex(1)).speed); });
}
BUILTIN(F_PathGetX) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetX(x.single(1))); });
}
BUILTIN(F_PathGetY) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetY(x.single(1))); });
}
BUILTIN(F_PathGetSpeed) {
  pathQuery(result, argc, args, [](const CPath& p, const ResourceArgs& x) { return static_cast<double>(p.GetSpeed(x.single(1))); });
}

BUILTIN(F_PathSetKind) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.SetKind(a.integer(1)); });
}
BUILTIN(F_PathSetClosed) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.SetClosed(a.flagAtLeast(1)); });
}
BUILTIN(F_PathSetPrecision) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.SetPrecision(a.integer(1)); });
}

BUILTIN(F_PathAdd) { Resource_SetReal(result, Path_Add()); }

BUILTIN(F_PathDuplicate) {
  // Set first so that the error return below leaves 0 as the result.
  Resource_SetReal(result, 0.0);
  int32_t path = ResourceArgs(argc, args).index(0);
  if (!Path_Exists(path)) {
    Resource_Error("Trying to duplicate non-existing path.");
    return;
  }
  Resource_SetReal(result, Path_Duplicate(path));
}

BUILTIN(F_PathAssign) {
  ResourceArgs a(argc, args);
  // The indices are not checked here. A false from Path_Assign is the one sign of failure, and the
  // same message covers whatever caused it.
  if (!Path_Assign(a.index(0), a.index(1))) Resource_Error("Error assigning a path.");
}

BUILTIN(F_PathAppend) {
  ResourceArgs a(argc, args);
  CPath* destination = Path_Get(a.index(0));
  const CPath* source = Path_Get(a.index(1));
  // The destination is tested first, so when both paths are missing only the destination's message
  // appears.
  if (!destination) {
    Resource_Error("Appending to non-existing path.");
  } else if (!source) {
    Resource_Error("Appending a non-existing path.");
  } else {
    // Two equal indices make source and destination the same object, and that case reaches Append
    // like any other.
    destination->Append(source);
  }
}

BUILTIN(F_PathDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Path_Exists, Path_Delete,
                         "Trying to delete non-existing path.");
}

BUILTIN(F_PathAddPoint) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.AddPoint(a.single(1), a.single(2), a.single(3)); });
}
BUILTIN(F_PathInsertPoint) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) {
    p.InsertPoint(a.singleIndex(1), a.single(2), a.single(3), a.single(4));
  });
}
BUILTIN(F_PathChangePoint) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) {
    p.ChangePoint(a.singleIndex(1), a.single(2), a.single(3), a.single(4));
  });
}
BUILTIN(F_PathDeletePoint) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.DeletePoint(a.singleIndex(1)); });
}
BUILTIN(F_PathClearPoints) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs&) { p.Clear(); });
}
BUILTIN(F_PathReverse) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs&) { p.Reverse(); });
}
BUILTIN(F_PathMirror) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs&) { p.Mirror(); });
}
BUILTIN(F_PathFlip) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs&) { p.Flip(); });
}
BUILTIN(F_PathRotate) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.Rotate(a.single(1)); });
}
BUILTIN(F_PathRescale) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.Scale(a.single(1), a.single(2)); });
}
BUILTIN(F_PathShift) {
  pathChange(argc, args, [](CPath& p, const ResourceArgs& a) { p.Shift(a.single(1), a.single(2)); });
}

BUILTIN(F_ScriptGetText) {
  CScript* script = Script_Get(ResourceArgs(argc, args).index(0));
  // A missing script is passed on as null text and raises no error, unlike in script_execute.
  Resource_SetText(result, script ? script->GetText() : nullptr);
}

// script_execute: the script named by the first argument runs with at most 15 arguments and the argument
// count set for the call; its result becomes the built-in's. Script_Execute copies the arguments before
// it places them, so they are passed where they lie. The index is read once and the script found once:
// a real, the common index, is rounded here as ResourceArgs::index rounds it.
BUILTIN(F_ScriptExecute) {
  // The argc test comes first because args[0] may only be read when there is an argument.
  int32_t index = argc > 0 && Value_Kind(&args[0]) == KIND_REAL ? Convert_RoundToInt32(args[0].value.real)
                                                                : ResourceArgs(argc, args).index(0);
  // Without arguments no script is looked up, whatever index came out above. This also keeps the
  // count below from becoming -1.
  CScript* script = argc > 0 ? Script_Get(index) : nullptr;
  if (!script) {
    Resource_Error("Trying to execute non-existing script.");
    return;
  }
  // The script index takes one place of the capped count. With 16 slots, 3 arguments pass 2 on,
  // and 20 are cut to 16 and pass 15.
  int32_t passed = (argc > kArgumentSlots ? kArgumentSlots : argc) - 1;
  // The count is shared state that the calling script still needs, so it is saved here and put
  // back once the call returns. Nested calls each restore their own caller's value.
  int32_t savedCount = Code_GetArgumentCount();
  Code_SetArgumentCount(passed);
  SValue scriptResult{};
  // A real 0 is the answer when the script leaves its result alone.
  Value_SetReal(&scriptResult, 0.0);
  SArgumentList list{passed, args + 1};
  bool ok = Script_ExecuteFound(script, index, self, other, passed, &scriptResult, &list);
  // Restored before the failure is looked at, so both outcomes leave the caller's count intact.
  Code_SetArgumentCount(savedCount);
  if (!ok) Error_ShowRuntime(Error_LastText(), false);
  // A block still held by the old result must be released before the copy below overwrites the
  // only reference to it here.
  if (Value_KindHoldsBlock(Value_Kind(&result))) Value_Free(&result);
  // The bitwise copy hands any block in scriptResult over to result. scriptResult must not be
  // freed afterwards, or the block would be released while result still uses it.
  std::memcpy(&result, &scriptResult, sizeof result);
}
