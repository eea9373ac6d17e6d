// The vertex_format_* built-ins. They report their errors as non-fatal run-time errors and give -1 (the
// id from vertex_format_end).
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"

namespace {

// Lets scripts describe a vertex layout one element at a time and get an id for the finished
// format. A begin call opens the format, the adders append elements in call order, and the end
// call closes it and returns the id. The format under construction is shared state behind the
// VertexFormat_ calls, so only one can be open at a time and adders fail outside a begin/end pair.
// Handlers set the result to -1 before checking anything, so an early return needs no cleanup.
void report(const std::string& message) { Error_ShowRuntime(message.c_str(), false); }

// No conversion is tried: a value of another kind counts as not real, even if it could be read as
// a number.
bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }

// The shared body of every adder: checks the count, a format under construction and room for one
// more element, then adds it and doubles the bit.
void addElement(SValue& result, const char* name, int32_t argc, int32_t wantArgc, int32_t type, int32_t usage) {
  // Stays the result on success too, since only ending the format yields an id.
  Value_SetReal(&result, -1.0);
  std::string prefix = std::string(name) + "(): ";
  if (argc != wantArgc) return report(prefix + "Illegal argument count");
  if (!VertexFormat_IsBuilding()) return report(prefix + "haven't started a new format.");
  if (!VertexFormat_BuildHasRoom()) return report(prefix + "Too many elements");
  VertexFormat_BuildAdd(type, usage);
}

BUILTIN(F_VertexFormatBegin) {
  Value_SetReal(&result, -1.0);
  if (argc != 0) return report("vertex_format_begin(): Illegal argument count");
  // Returns before the begin call below, so the format already open keeps its elements and can
  // still be finished.
  if (VertexFormat_IsBuilding())
    return report("vertex_format_begin(): Can't start a new format, still creating another one.");
  VertexFormat_BeginBuild();
}

BUILTIN(F_VertexFormatAddPosition) {
  addElement(result, "vertex_format_add_position", argc, 0, kVertexTypeFloat2, kVertexUsagePosition);
}

BUILTIN(F_VertexFormatAddPosition3d) {
  addElement(result, "vertex_format_add_position_3d", argc, 0, kVertexTypeFloat3, kVertexUsagePosition);
}

BUILTIN(F_VertexFormatAddNormal) {
  addElement(result, "vertex_format_add_normal", argc, 0, kVertexTypeFloat3, kVertexUsageNormal);
}

BUILTIN(F_VertexFormatAddColour) {
  addElement(result, "vertex_format_add_colour", argc, 0, kVertexTypeColour, kVertexUsageColour);
}

BUILTIN(F_VertexFormatAddTextcoord) {
  addElement(result, "vertex_format_add_textcoord", argc, 0, kVertexTypeFloat2, kVertexUsageTexCoord);
}

BUILTIN(F_VertexFormatAddCustom) {
  Value_SetReal(&result, -1.0);
  if (argc != 2) return report("vertex_format_add_custom(): Illegal argument count");
  if (!isReal(args[0]) || !isReal(args[1])) return report("vertex_format_add_custom(): incorrect formats.");
  double type = args[0].value.real, usage = args[1].value.real;
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  // The upper bound is exclusive because the value is truncated later: 6.9 passes and becomes 6,
  // while 7 and 0.9 are refused.
  if (!(type >= 1 && type < 7)) return report("vertex_format_add_custom(): illegal types");
  if (!(usage >= 1 && usage < 15)) return report("vertex_format_add_custom(): illegal usage");
  // The range checks come first, so both casts stay within int32_t. Whether a format is open is
  // checked only in here, so a bad type or usage is reported ahead of a missing begin.
  addElement(result, "vertex_format_add_custom", argc, 2, static_cast<int32_t>(type), static_cast<int32_t>(usage));
}

BUILTIN(F_VertexFormatEnd) {
  Value_SetReal(&result, -1.0);
  if (argc != 0) return report("vertex_format_end(): Illegal argument count");
  if (!VertexFormat_IsBuilding())
    return report("vertex_format_end(): Can't end format, you haven't started one yet.");
  // Replaces the -1 only once a format is known to be open.
  Value_SetReal(&result, VertexFormat_EndBuild());
}

constexpr SBuiltInEntry kVertexFormatTable[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
};

}  // namespace

void InitVertexFormatFunctions() { Code_Function_RegisterTable(kVertexFormatTable); }
