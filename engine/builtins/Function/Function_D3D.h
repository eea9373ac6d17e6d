// The 3-D family of built-ins: switches, primitives, shapes, lights, the transform, projection, matrix
// and frustum built-ins, and the d3d_model_* built-ins.
#pragma once

// Registers the family in its table order.
void InitD3DFunctions();
// Registers the matrix, transform, projection and frustum built-ins in their table order; the family's
// registration calls it at their place.
void GR_Transform_RegisterFunctions();
// Registers the d3d_model_* built-ins at their place in the family.
void GR_Model_RegisterFunctions();
