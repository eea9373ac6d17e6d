// The extension packages as loaded: packages own their files, files their functions and constants.
#pragma once
#include <cstdint>

class CCode;

class CExtensionConstant {
 public:
  virtual ~CExtensionConstant();
  char* name = nullptr;
  char* value = nullptr;
};

class CExtensionPackage;

class CExtensionFunction {
 public:
  static constexpr int32_t kArgumentTypes = 16;
  virtual ~CExtensionFunction();
  // Reading a type beyond the 16 kept gives the real type 2.
  int32_t ArgumentType(int32_t i) const { return i >= 0 && i < kArgumentTypes ? argumentTypes[i] : 2; }

  char* name = nullptr;
  char* externalName = nullptr;
  int32_t callKind = 0;  // 12 cdecl, any other value stdcall
  int32_t id = 0;
  int32_t argumentCount = -1;
  int32_t argumentTypes[kArgumentTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  int32_t returnType = 2;  // 1 string, otherwise real
  char* scriptText = nullptr;
  CExtensionPackage* package = nullptr;
};

class CExtensionFile {
 public:
  virtual ~CExtensionFile();
  // Destroys the functions beyond count and creates empty ones up to it.
  void SetFunctionCount(int32_t count);

  char* fileName = nullptr;
  int32_t kind = 0;
  char* initFunction = nullptr;
  char* finalFunction = nullptr;
  CExtensionFunction** functions = nullptr;
  int32_t functionCount = 0;
  CExtensionConstant** constants = nullptr;
  int32_t constantCount = 0;
};

class CExtensionPackage {
 public:
  CExtensionPackage();
  virtual ~CExtensionPackage();
  // Destroys the files beyond count and creates empty ones up to it.
  void SetFileCount(int32_t count);
  // The first function of the files, in order, with that exact name or that id; null when none.
  CExtensionFunction* FindFunction(const char* name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;

  char* folder = nullptr;
  char* name = nullptr;
  char* third = nullptr;
  CExtensionFile** files = nullptr;
  int32_t fileCount = 0;
};

// The package slots (null for an empty one).
CExtensionPackage** Extension_Packages();
// Replaces the package slots with count empty ones.
void Extension_SetPackageCount(int32_t count);
