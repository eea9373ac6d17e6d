// The operations behind the iap_* built-ins: activation with the product list, purchase, consume,
// restore, and the product and purchase details written into ds_maps.
#include <cstdint>

#include "engine/net/IAP/IAP.h"
#include "engine/net/IAP/IAP_Internal.h"

namespace {

void routeSimple(int32_t type) {
  IAPRequestEntry entry{"type", static_cast<double>(type), nullptr};
  // The map is given away here: IAP_QueueOrSend sends, keeps or deletes it, so it must not be
  // touched afterwards.
  IAP_QueueOrSend(IAP_MakeRequestMap(1, &entry), type);
}

void routeForProduct(int32_t type, const char* product) {
  IAPRequestEntry entries[] = {{"type", static_cast<double>(type), nullptr}, {"product", 0, product ? product : ""}};
  IAP_QueueOrSend(IAP_MakeRequestMap(2, entries), type);
}

}  // namespace

void IAP_Activate() { routeSimple(IAP_REQUEST_ACTIVATE); }

int32_t IAP_Acquire(int32_t product, const char* payload) {
  // The index must come from a successful lookup, because the product is used without a null
  // check.
  const char* id = IAP_GetProduct(product)->id;
  int32_t slot = IAP_AddPurchaseSlot();
  // The slot exists before the request so that its index can travel along and come back in the
  // store's answer; its state stays -2 until then.
  IAP_GetPurchase(slot)->SetProductId(id);
  IAPRequestEntry entries[4] = {{"type", IAP_REQUEST_PURCHASE, nullptr}, {"product", 0, id ? id : ""}};
  int32_t count = 2;
  if (payload) entries[count++] = {"payload", 0, payload};
  entries[count++] = {"purchaseIndex", static_cast<double>(slot), nullptr};
  IAP_QueueOrSend(IAP_MakeRequestMap(count, entries), IAP_REQUEST_PURCHASE);
  return slot;
}

void IAP_Consume(int32_t product) { routeForProduct(IAP_REQUEST_CONSUME, IAP_GetProduct(product)->id); }

void IAP_RestoreAll() { routeSimple(IAP_REQUEST_RESTORE); }

bool IAP_WriteProductDetails(int32_t product, int32_t map) {
  IAPProduct_Class* p = IAP_GetProduct(product);
  if (!p) return false;
  // The answer is applied only when IAP_ProcessEvents handles it, so the map written below shows
  // the fields as they are now, with "verified" 0.
  if (!p->verified) routeForProduct(IAP_REQUEST_PRODUCT_DETAILS, p->id);
  p->WriteToMap(map);
  return true;
}

bool IAP_WritePurchaseDetails(int32_t purchase, int32_t map) {
  const IAPPurchase_Class* p = IAP_GetPurchase(purchase);
  if (!p) return false;
  p->WriteToMap(map);
  return true;
}
