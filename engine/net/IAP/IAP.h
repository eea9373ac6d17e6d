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
struct SValue;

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

// What the iap_* built-ins ask of the module. Requests go to the store or wait for it by its status.
// Appends the products of a ds_list of product map indices (negative elements skipped).
void IAP_ReadProducts(int32_t list);
// Appends the products of a JSON product list; the decoded map's index, or -1 when it did not decode.
int32_t IAP_ReadProductJson(const char* text);
// Asks the store to activate.
void IAP_Activate();
// A real value is a product index (rounded, checked), anything else a product id; -1 when none.
int32_t IAP_FindProduct(const SValue* value);
// A real value is a purchase index (rounded, unchecked); otherwise an order id; -1 when none.
int32_t IAP_FindPurchase(const SValue* value);
// The slot of a completed purchase of the product id; -1 when none.
int32_t IAP_FindCompletedPurchase(const char* productId);
// Starts a purchase of the product at that index (a found one) with an optional payload text: a new
// purchase slot and the purchase request. The slot's index.
int32_t IAP_Acquire(int32_t product, const char* payload);
// Asks the store to consume the product at that index (a found one).
void IAP_Consume(int32_t product);
// Asks the store to restore the purchases.
void IAP_RestoreAll();
// Writes the product at that index into the ds_map of that index, asking the store for its details first
// while it is not verified; false (nothing done) when there is no such product.
bool IAP_WriteProductDetails(int32_t product, int32_t map);
// Writes the purchase in that slot into the ds_map of that index; false when the slot holds none.
bool IAP_WritePurchaseDetails(int32_t purchase, int32_t map);

// Store answers, safe from any thread: the status response {"type": 0, "status": status}, and a
// response of another type whose "json" member is the given object (taken over; null for none).
void IAP_PostStoreStatus(int32_t status);
void IAP_PostResponse(int32_t type, json_object* json);

// The per-frame pump (the first step of the asynchronous request pump): every posted response is
// handled and raises other event 66 on the instances that exist, with iap_data naming its map.
void IAP_ProcessEvents();

// What the tables hold, for the tests: counts, and -1 / null where nothing is.
int32_t IAP_ProductCount();
const char* IAP_ProductId(int32_t index);
// The state of the purchase in a slot; -3 for an empty slot or an index outside the table.
int32_t IAP_PurchaseState(int32_t index);

// Frees the tables, the waiting requests and responses and puts the status back to -2 (program end
// and tests).
void IAP_Reset();
