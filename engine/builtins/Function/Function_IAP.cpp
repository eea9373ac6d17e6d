// The iap_* built-ins: activation with the product list, status, purchase, consume, restore, the
// product and purchase details, and the withdrawn routines.
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/net/IAP/IAP.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"

namespace {

// Reports the wrong count itself, so a caller only has to return. Whatever the caller stored in
// result before the call stays there.
bool countIs(int32_t argc, int32_t expected) {
  if (argc == expected) return true;
  Code_Function_ErrorArgCount();
  return false;
}

// The product named by a built-in's string argument; -1 after the does-not-exist line.
int32_t knownProduct(const SValue& argument) {
  int32_t index = IAP_FindProduct(&argument);
  // The console pointer is tested because it may be null. The text falls back to "" because a
  // value without text gives null, and "%s" must not be given null.
  if (index < 0 && LogConsole) {
    const char* text = Value_TextOrNull(&argument);
    LogConsole->Output("BILLING(R): Error, product %s does not exist\n", text ? text : "");
  }
  return index;
}

// A real and a string select two ways of loading products, and only the string form stores the
// reader's answer in result. Any other kind loads nothing, yet activation still runs. The products
// are read before IAP_Activate is called.
BUILTIN(F_IAPActivate) {
  if (argc < 1) return;
  uint32_t kind = Value_Kind(&args[0]);
  if (kind == KIND_REAL) {
    IAP_ReadProducts(Convert_RealToInt32(args[0].value.real));
  } else if (kind == KIND_STRING) {
    const char* text = args[0].value.text ? args[0].value.text : "";
    Value_SetReal(&result, IAP_ReadProductJson(text));
  }
  IAP_Activate();
}

BUILTIN(F_IAPStatus) { Value_SetReal(&result, IAP_Status()); }

BUILTIN(F_IAPAcquire) {
  // Stored first so that every early return below, for a wrong count, a real or an unknown
  // product, leaves -1 in result.
  Value_SetReal(&result, -1);
  if (!countIs(argc, 2)) return;
  if (Value_Kind(&args[0]) == KIND_REAL) {
    Error_ShowRuntime("Illegal argument to iap_acquire() - product_id must be a string", false);
    return;
  }
  int32_t index = knownProduct(args[0]);
  if (index < 0) return;
  // A payload that is not a string is not refused: the purchase goes ahead with a null payload.
  const char* payload = Value_Kind(&args[1]) == KIND_STRING ? Value_TextOrNull(&args[1]) : nullptr;
  Value_SetReal(&result, IAP_Acquire(index, payload));
}

BUILTIN(F_IAPConsume) {
  if (!countIs(argc, 1)) return;
  if (Value_Kind(&args[0]) == KIND_REAL) {
    Error_ShowRuntime("Illegal argument to iap_consume() - product_id must be a string", false);
    return;
  }
  // An unknown product has been logged by knownProduct and simply ends the call; result is not
  // written on any path.
  int32_t index = knownProduct(args[0]);
  if (index >= 0) IAP_Consume(index);
}

BUILTIN(F_IAPIsPurchased) {
  if (!countIs(argc, 1)) return;
  const char* id = Value_Kind(&args[0]) == KIND_STRING ? Value_TextOrNull(&args[0]) : nullptr;
  // The test groups as (id && index >= 0) ? 1 : 0, so an argument without text gives 0 and the
  // lookup is never called with null.
  Value_SetReal(&result, id && IAP_FindCompletedPurchase(id) >= 0 ? 1 : 0);
}

BUILTIN(F_IAPEnumerateProducts) {
  if (!countIs(argc, 1)) return;
  // An argument that is not a number counts as 0 here, so it names list 0.
  CDS_List* list = DS_ListAt(Convert_RoundToInt32(Value_RealOrZero(&args[0])));
  if (!list) {
    Error_ShowRuntime(DS_MISSING_MESSAGE, false);
    return;
  }
  for (int32_t i = 0; i < IAP_ProductCount(); ++i) {
    SValue id{};
    // A product without an id still adds one entry, a string value with null text, so the entries
    // added stay in step with the product indices.
    if (const char* text = IAP_ProductId(i))
      Value_SetString(&id, text);
    else
      Value_SetStringOwned(&id, nullptr);
    list->Add(&id);
    Value_Free(&id);
  }
}

BUILTIN(F_IAPRestoreAll) { IAP_RestoreAll(); }

BUILTIN(F_IAPProductDetails) {
  if (!countIs(argc, 2)) return;
  // The index goes to the writer unchecked, so the writer must cope with a negative one for an
  // unknown product. Nothing is logged here, and result is written only on success.
  if (IAP_WriteProductDetails(IAP_FindProduct(&args[0]), Convert_RoundToInt32(Value_RealOrZero(&args[1]))))
    Value_SetReal(&result, 1);
}

BUILTIN(F_IAPPurchaseDetails) {
  if (!countIs(argc, 2)) return;
  if (IAP_WritePurchaseDetails(IAP_FindPurchase(&args[0]), Convert_RoundToInt32(Value_RealOrZero(&args[1]))))
    Value_SetReal(&result, 1);
}

BUILTIN(F_IAPDeprecated) {
  Error_Show("IAP routine has been deprecated", true);
}

// Each row holds the script name, its handler and the argument count. Two names may share a
// handler, as iap_status and iap_store_status do, and the withdrawn names all lead to the one that
// shows the error.
constexpr SBuiltInEntry kIAPFunctions[] = {
    {"iap_activate", F_IAPActivate, 1},
    {"iap_status", F_IAPStatus, 0},
    {"iap_acquire", F_IAPAcquire, 2},
    {"iap_consume", F_IAPConsume, 1},
    {"iap_is_purchased", F_IAPIsPurchased, 1},
    {"iap_enumerate_products", F_IAPEnumerateProducts, 1},
    {"iap_restore_all", F_IAPRestoreAll, 0},
    {"iap_product_details", F_IAPProductDetails, 2},
    {"iap_purchase_details", F_IAPPurchaseDetails, 2},
    {"iap_store_status", F_IAPStatus, 0},
    {"iap_event_queue", F_IAPDeprecated, 0},
    {"iap_product_status", F_IAPDeprecated, 1},
    {"iap_is_downloaded", F_IAPDeprecated, 1},
    {"iap_product_files", F_IAPDeprecated, 2},
    {"iap_files_purchased", F_IAPDeprecated, 0},
};

}  // namespace

void InitIAPFunctions() { Code_Function_RegisterTable(kIAPFunctions); }
