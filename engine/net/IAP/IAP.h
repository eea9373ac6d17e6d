// In-app purchases: the product and purchase tables, the iap_* built-ins, the store status with the
// routing of requests by it, and the per-frame pump that turns the store's responses into the
// asynchronous purchase event (other event 66) with iap_data naming the response map.
//
// The store is a backend behind IAPStore. The program's backend is "no store": activating it posts the
// status -1 (unavailable) at once and its other calls do nothing. A store answers by posting responses
// (IAP_PostStoreStatus, IAP_PostResponse) from any thread; everything else runs on the main thread.
#pragma once
#include <cstdint>

struct json_object;

// Store status values (iap_status).
enum IAPStatus : int32_t {
  IAP_STATUS_NOT_ACTIVATED = -2,
  IAP_STATUS_UNAVAILABLE = -1,
  IAP_STATUS_ACTIVATING = 0,
  IAP_STATUS_AVAILABLE = 1,
  IAP_STATUS_BUSY = 2,
  IAP_STATUS_RESTORING = 3,
};

// Request and response types (the "type" key of their maps).
enum IAPRequestType : int32_t {
  IAP_REQUEST_ACTIVATE = 0,
  IAP_REQUEST_PURCHASE = 1,
  IAP_REQUEST_CONSUME = 2,
  IAP_REQUEST_PRODUCT_DETAILS = 3,
  IAP_REQUEST_RESTORE = 4,
};
enum IAPResponseType : int32_t {
  IAP_RESPONSE_STORE_STATUS = 0,
  IAP_RESPONSE_PRODUCT = 1,
  IAP_RESPONSE_PURCHASE = 2,
  IAP_RESPONSE_CONSUME = 3,
  IAP_RESPONSE_RESTORE_FINISHED = 4,
};

// The platform's store. Texts are borrowed for the call.
struct IAPStore {
  void (*activate)();
  void (*purchase)(const char* product, const char* payload, int32_t purchaseIndex);
  void (*consume)(const char* product);
  void (*requestProductDetails)(const char* product);
  void (*restorePurchases)();
};
// Replaces the store; null puts the "no store" backend back. The previous store is returned.
const IAPStore* IAP_SetStore(const IAPStore* store);

// The store status, -2 before any activation.
int32_t IAP_Status();

// Store answers, safe from any thread: the status response {"type": 0, "status": status}, and a
// response of another type whose "json" member is the given object (taken over; null for none).
void IAP_PostStoreStatus(int32_t status);
void IAP_PostResponse(int32_t type, json_object* json);

// The per-frame pump (the first step of the asynchronous request pump): every posted response is
// handled and raises other event 66 on the instances that exist, with iap_data naming its map.
void IAP_ProcessEvents();

// What the tables hold, for the tests: counts, and -1 / null where nothing is.
int32_t IAP_ProductCount();
int32_t IAP_PurchaseCount();
const char* IAP_ProductId(int32_t index);
// The state of the purchase in a slot; -3 for an empty slot or an index outside the table.
int32_t IAP_PurchaseState(int32_t index);

// Frees the tables, the waiting requests and responses and puts the status back to -2 (program end
// and tests).
void IAP_Reset();
