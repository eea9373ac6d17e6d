// Shared fixture of the data structure built-in tests: the math fixture with the data structure family
// registered in its place, every structure freed and the precision put back after each test.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/Function/Function_DS.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "builtins/math/MathTestSupport.h"

namespace dsfnstest {

using namespace mathtest;

inline constexpr const char* kMissing = "Data structure with index does not exist.";

class DSFamilyTest : public MathFamilyTest {
 protected:
  void SetUp() override {
    MathFamilyTest::SetUp();
    Code_Function_Clear();
    InitDSFunctions();
  }
  void TearDown() override {
    DS_FreeAll();
    DS_SetPrecision(DS_DEFAULT_PRECISION);
    MathFamilyTest::TearDown();
  }
  static double Num(const char* name, std::vector<SValue> args) { return Call(name, std::move(args)).real(); }
  static std::string Str(const char* name, std::vector<SValue> args) { return Call(name, std::move(args)).text(); }
  static double New(const char* create) { return Num(create, {}); }
};

}  // namespace dsfnstest
