// The projection, transform, matrix and frustum built-ins and their registration. The projection and
// transform built-ins check nothing; the matrix, frustum and vertex built-ins report fatal errors and
// then leave their result as it was.
#include <cstdint>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_D3D.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"

// The built-ins in table order, defined below.
BUILTIN(F_D3dSetProjection);
BUILTIN(F_D3dSetProjectionExt);
BUILTIN(F_D3dSetProjectionOrtho);
BUILTIN(F_D3dSetProjectionPerspective);
BUILTIN(F_D3dTransformSetIdentity);
BUILTIN(F_D3dTransformSetTranslation);
BUILTIN(F_D3dTransformSetScaling);
BUILTIN(F_D3dTransformSetRotationX);
BUILTIN(F_D3dTransformSetRotationY);
BUILTIN(F_D3dTransformSetRotationZ);
BUILTIN(F_D3dTransformSetRotationAxis);
BUILTIN(F_D3dTransformAddTranslation);
BUILTIN(F_D3dTransformAddScaling);
BUILTIN(F_D3dTransformAddRotationX);
BUILTIN(F_D3dTransformAddRotationY);
BUILTIN(F_D3dTransformAddRotationZ);
BUILTIN(F_D3dTransformAddRotationAxis);
BUILTIN(F_D3dTransformStackClear);
BUILTIN(F_D3dTransformStackEmpty);
BUILTIN(F_D3dTransformStackPush);
BUILTIN(F_D3dTransformStackPop);
BUILTIN(F_D3dTransformStackTop);
BUILTIN(F_D3dTransformStackDiscard);
BUILTIN(F_D3dTransformVertex);
BUILTIN(F_MatrixGet);
BUILTIN(F_MatrixSet);
BUILTIN(F_MatrixBuild);
BUILTIN(F_MatrixMultiply);
BUILTIN(F_FrustumBuild);
BUILTIN(F_FrustumTestSphere);

namespace {

// A matrix travels between script and engine as one array row of 4 x 4 values.
constexpr int32_t kMatrixElements = 16;

// Argument i taken as a number as it stands; a missing or non-numeric argument reads 0.
float num(int32_t argc, const SValue* args, int32_t i) {
  // Everything is read as float. The projection and transform built-ins rely on the 0 for missing
  // arguments, since they do not check the count.
  return i < argc ? static_cast<float>(Value_RealOrZero(&args[i])) : 0.0f;
}

bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }

// Stops at the first argument that is not a number. With no arguments it returns true, so callers
// test the count first.
bool allReal(int32_t argc, const SValue* args) {
  for (int32_t i = 0; i < argc; ++i)
    if (!isReal(args[i])) return false;
  return true;
}

// The second argument true marks the error as fatal. Callers write "return fatal(...)" so that
// nothing after a failed check runs.
void fatal(const char* message) { Error_ShowRuntime(message, true); }

// Scripts receive truth values as the numbers 1 and 0.
void setTruth(SValue& result, bool truth) { Value_SetReal(&result, truth ? 1.0 : 0.0); }

// The first row of an array argument when it holds exactly 16 values; null otherwise.
const SValue* matrixRow(const SValue& v) {
  const SValueArray* record = v.value.array;
  // The tests run in this order because each depends on the one before: no array, no rows, then
  // the wrong length. A row of 15 or 17 values is refused, while rows after the first are ignored.
  // The caller must already know that the value is an array.
  if (!record || record->rowCount < 1 || record->rows[0].length != kMatrixElements) return nullptr;
  return record->rows[0].elements;
}

// The 16 elements of a row read as numbers, in element order 4r + c.
SMatrix matrixFromRow(const SValue* row) {
  SMatrix m;
  // Division picks the row and the remainder the column: element 6 goes to m[1][2] and element 12
  // to m[3][0]. An element that is not a number reads 0 and does not make the matrix illegal.
  for (int32_t i = 0; i < kMatrixElements; ++i) m.m[i / 4][i % 4] = static_cast<float>(Value_RealOrZero(&row[i]));
  return m;
}

void setMatrixResult(SValue& result, const SMatrix& m) {
  double reals[kMatrixElements];
  // Uses the same element order as matrixFromRow, so an array from matrix_get can be passed back
  // to matrix_set and lands in the same places. The floats widen to double without loss.
  for (int32_t i = 0; i < kMatrixElements; ++i) reals[i] = m.m[i / 4][i % 4];
  Value_SetRealArray(&result, kMatrixElements, reals);
}

// The matrix kind of a real argument (truncated); false after reporting a kind outside 0..2.
bool matrixKind(const SValue& v, int32_t* kind) {
  *kind = Convert_RealToInt32(v.value.real);
  // The number was truncated first, so 2.9 is accepted as kind 2 and -0.5 as kind 0, while 3 and
  // -1 are reported. Callers make sure the value is a real before calling.
  if (*kind >= 0 && *kind < GR_MATRIX_KINDS) return true;
  fatal("Illegal matrix type");
  return false;
}

// The table names functions that are defined further down, which is why they are declared above.
// Those declarations stand outside the unnamed namespace so that they refer to the same functions
// as the definitions after it.
constexpr SBuiltInEntry kTransformTable[] = {
    {"d3d_set_projection", F_D3dSetProjection, 9},
    {"d3d_set_projection_ext", F_D3dSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3dSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3dSetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_D3dTransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_D3dTransformSetTranslation, 3},
    {"d3d_transform_set_scaling", F_D3dTransformSetScaling, 3},
    {"d3d_transform_set_rotation_x", F_D3dTransformSetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_D3dTransformSetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_D3dTransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_D3dTransformSetRotationAxis, 4},
    {"d3d_transform_add_translation", F_D3dTransformAddTranslation, 3},
    {"d3d_transform_add_scaling", F_D3dTransformAddScaling, 3},
    {"d3d_transform_add_rotation_x", F_D3dTransformAddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_D3dTransformAddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_D3dTransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_D3dTransformAddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_D3dTransformStackClear, 0},
    {"d3d_transform_stack_empty", F_D3dTransformStackEmpty, 0},
    {"d3d_transform_stack_push", F_D3dTransformStackPush, 0},
    {"d3d_transform_stack_pop", F_D3dTransformStackPop, 0},
    {"d3d_transform_stack_top", F_D3dTransformStackTop, 0},
    {"d3d_transform_stack_discard", F_D3dTransformStackDiscard, 0},
    {"d3d_transform_vertex", F_D3dTransformVertex, 3},
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
};

}  // namespace

// Called from InitD3DFunctions between the first table and the lights; it gives other files access
// to the private table.
void GR_Transform_RegisterFunctions() { Code_Function_RegisterTable(kTransformTable); }

// Passes nine numbers in script order. With no count check, arguments left off the end become 0.
BUILTIN(F_D3dSetProjection) {
  GR_D3D_SetProjection3D(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                         num(argc, args, 4), num(argc, args, 5), num(argc, args, 6), num(argc, args, 7),
                         num(argc, args, 8));
}

// Takes the same leading arguments as d3d_set_projection and four more, all passed on in script
// order.
BUILTIN(F_D3dSetProjectionExt) {
  GR_D3D_SetProjectionExt(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                          num(argc, args, 4), num(argc, args, 5), num(argc, args, 6), num(argc, args, 7),
                          num(argc, args, 8), num(argc, args, 9), num(argc, args, 10), num(argc, args, 11),
                          num(argc, args, 12));
}

BUILTIN(F_D3dSetProjectionOrtho) {
  GR_D3D_SetProjectionOrtho(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                            num(argc, args, 4));
}

BUILTIN(F_D3dSetProjectionPerspective) {
  GR_D3D_SetProjectionPerspective(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), num(argc, args, 3),
                                  num(argc, args, 4));
}

// The set built-ins from here replace the current transform, while the add built-ins further down
// combine with it.
BUILTIN(F_D3dTransformSetIdentity) { GR_D3D_TransformSetIdentity(); }

BUILTIN(F_D3dTransformSetTranslation) {
  GR_D3D_TransformSetTranslation(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2));
}

BUILTIN(F_D3dTransformSetScaling) {
  GR_D3D_TransformSetScaling(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2));
}

// The angle is passed as the script gave it; only the axis form changes its sign.
BUILTIN(F_D3dTransformSetRotationX) {
  GR_D3D_TransformSetRotationX(num(argc, args, 0));
}

BUILTIN(F_D3dTransformSetRotationY) {
  GR_D3D_TransformSetRotationY(num(argc, args, 0));
}

BUILTIN(F_D3dTransformSetRotationZ) {
  GR_D3D_TransformSetRotationZ(num(argc, args, 0));
}

// The axis built-ins negate the angle, so that a positive angle about (0, 0, 1) turns as rotation_z does.
BUILTIN(F_D3dTransformSetRotationAxis) {
  // Only the angle at index 3 is negated, not the axis: a script angle of 90 is passed as -90. The
  // add form below must keep the same sign, or the two would turn opposite ways.
  GR_D3D_TransformSetRotationAxis(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), -num(argc, args, 3));
}

BUILTIN(F_D3dTransformAddTranslation) {
  GR_D3D_TransformAddTranslation(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2));
}

BUILTIN(F_D3dTransformAddScaling) {
  GR_D3D_TransformAddScaling(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2));
}

BUILTIN(F_D3dTransformAddRotationX) {
  GR_D3D_TransformAddRotationX(num(argc, args, 0));
}

BUILTIN(F_D3dTransformAddRotationY) {
  GR_D3D_TransformAddRotationY(num(argc, args, 0));
}

BUILTIN(F_D3dTransformAddRotationZ) {
  GR_D3D_TransformAddRotationZ(num(argc, args, 0));
}

BUILTIN(F_D3dTransformAddRotationAxis) {
  GR_D3D_TransformAddRotationAxis(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2), -num(argc, args, 3));
}

BUILTIN(F_D3dTransformStackClear) { GR_D3D_TransformStackClear(); }

BUILTIN(F_D3dTransformStackEmpty) {
  // 1 means that the stack is empty. For the four stack built-ins that follow, 1 means instead
  // that the operation succeeded.
  setTruth(result, GR_D3D_TransformStackEmpty());
}

BUILTIN(F_D3dTransformStackPush) {
  // The call's truth value goes back to the script, so a push that was refused shows as 0 and
  // raises no error.
  setTruth(result, GR_D3D_TransformStackPush());
}

BUILTIN(F_D3dTransformStackPop) {
  // As with push, failure is only visible in the result, so a script that pops more often than it
  // pushed learns of it from the 0.
  setTruth(result, GR_D3D_TransformStackPop());
}

BUILTIN(F_D3dTransformStackTop) {
  setTruth(result, GR_D3D_TransformStackTop());
}

BUILTIN(F_D3dTransformStackDiscard) {
  setTruth(result, GR_D3D_TransformStackDiscard());
}

BUILTIN(F_D3dTransformVertex) {
  // Unlike the transform built-ins above, this one insists on exactly three numbers; a failed
  // check leaves the result as it was.
  if (argc != 3) return fatal("Illegal argument count or type");
  if (!allReal(argc, args)) return fatal("Illegal argument type");
  float x = num(argc, args, 0), y = num(argc, args, 1), z = num(argc, args, 2);
  // The three locals are changed in place through their addresses, so the point must be built
  // after this call.
  GR_D3D_TransformVertex(&x, &y, &z);
  const double point[3] = {x, y, z};
  // The script gets an array of three values in the order x, y, z.
  Value_SetRealArray(&result, 3, point);
}

BUILTIN(F_MatrixGet) {
  // The checks go from count to type to range, since each one reads what the one before has
  // established.
  if (argc != 1) return fatal("Illegal argument count");
  if (!isReal(args[0])) return fatal("Illegal argument type");
  int32_t kind;
  // matrixKind has already reported the error, so this only has to leave; kind is used only after
  // a true return.
  if (!matrixKind(args[0], &kind)) return;
  setMatrixResult(result, GR_D3D_GetMatrix(kind));
}

BUILTIN(F_MatrixSet) {
  if (argc != 2) return fatal("Illegal argument count");
  // The count is known to be 2 here, so both arguments can be read. The second must be an array
  // before matrixRow looks at its array member.
  if (!isReal(args[0]) || Value_Kind(&args[1]) != KIND_ARRAY) return fatal("Illegal argument type");
  int32_t kind;
  if (!matrixKind(args[0], &kind)) return;
  const SValue* row = matrixRow(args[1]);
  if (!row) return fatal("Illegal matrix");
  // The matrix is set only after every check has passed, so a bad kind or a row of the wrong
  // length leaves the current one unchanged.
  GR_D3D_SetMatrix(kind, matrixFromRow(row));
}

BUILTIN(F_MatrixBuild) {
  if (argc != 9) return fatal("Illegal argument count or type");
  if (!allReal(argc, args)) return fatal("Illegal argument type");
  SMatrix m;
  // Arguments 3 to 5 are angles in degrees. They are negated and turned into radians, so 90 is
  // passed as about -1.571. The three numbers before them and the three after them go through
  // unchanged.
  Matrix_BuildFromEuler(&m, num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                        -num(argc, args, 3) * kDegToRad, -num(argc, args, 4) * kDegToRad,
                        -num(argc, args, 5) * kDegToRad, num(argc, args, 6), num(argc, args, 7), num(argc, args, 8));
  // Building only returns the matrix as an array of 16 values. To put it into effect a script
  // hands it to matrix_set.
  setMatrixResult(result, m);
}

BUILTIN(F_MatrixMultiply) {
  if (argc != 2) return fatal("Illegal argument count");
  // Both values must be arrays before matrixRow reads them, since it looks at the array member
  // without testing the kind.
  if (Value_Kind(&args[0]) != KIND_ARRAY || Value_Kind(&args[1]) != KIND_ARRAY) return fatal("Illegal argument type");
  const SValue* first = matrixRow(args[0]);
  const SValue* second = matrixRow(args[1]);
  // Both rows are fetched before this test, so either one being malformed gives the same error and
  // no product is computed.
  if (!first || !second) return fatal("Illegal matrix");
  SMatrix a = matrixFromRow(first), b = matrixFromRow(second), product;
  // The product has its own storage, so neither operand is overwritten while it is computed. The
  // first script argument is passed as the left operand; matrix products depend on order, so
  // swapping the two changes the result.
  Matrix_Multiply(&product, &a, &b);
  setMatrixResult(result, product);
}

BUILTIN(F_FrustumBuild) {
  // Refuses any argument at all. The built-in sets no result, since the frustum is kept on the
  // engine side.
  if (argc != 0) return fatal("Illegal argument count or type");
  GR_D3D_BuildFrustum();
}

BUILTIN(F_FrustumTestSphere) {
  if (argc != 4) return fatal("Illegal argument count");
  if (!isReal(args[0])) return fatal("Illegal argument type");
  // Tests against the frustum that the engine holds, so a script calls frustum_build first, and
  // again after changing the view or projection. The result is 1 or 0.
  setTruth(result, GR_D3D_FrustumTestSphere(num(argc, args, 0), num(argc, args, 1), num(argc, args, 2),
                                            num(argc, args, 3)));
}
