// The store side of in-app purchases: the status, requests routed by it (sent, deferred, refused or
// dropped), the store backend, the response queue that the store fills, the handling of each response
// and the per-frame pump that raises the purchase event.
#include <json-c/json.h>
#include <strings.h>

#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/net/IAP/IAP_Internal.h"
#include "engine/net/IAP/IAP_Data.h"
#include "engine/world/Object/Event_Types.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

// The answer goes through the response queue like that of any store, so the status stays at
// activating until the next IAP_ProcessEvents.
void noStoreActivate() { IAP_PostStoreStatus(IAP_STATUS_UNAVAILABLE); }
void noStorePurchase(const char*, const char*, int32_t) {}
void noStoreProduct(const char*) {}
void noStoreRestore() {}

// The program's store: there is none, so activation answers "unavailable" at once.
constexpr IAPStore kNoStore = {noStoreActivate, noStorePurchase, noStoreProduct, noStoreProduct, noStoreRestore};

// Only responses is shared between threads and needs the lock; status, store and deferred are used
// without it and belong to the main thread.
struct StoreState {
  int32_t status = IAP_STATUS_NOT_ACTIVATED;
  const IAPStore* store = &kNoStore;
  // Requests waiting for the store, oldest first (main thread only). They are kept here rather than in
  // a script data structure, so no script can reach or destroy them.
  std::deque<CDS_Map*> deferred;
  // Responses posted by the store, oldest first, under the lock.
  std::mutex responseLock;
  std::deque<CDS_Map*> responses;
};

StoreState& store() {
  // A store thread may be the first to get here; C++ initialises a function static once even when
  // threads race for it.
  static StoreState s;
  return s;
}

void billing(const char* line, const char* text = "") {
  if (LogConsole) LogConsole->Output(line, text);
}

int32_t requestType(const CDS_Map* map) {
  // A map without a numeric type reads as -1, which matches no request or response and ends in the
  // default branch of either switch.
  double type = -1;
  return IAP_MapNumber(map, "type", &type) ? Convert_RoundToInt32(type) : -1;
}

void postMap(CDS_Map* map) {
  StoreState& s = store();
  std::lock_guard<std::mutex> hold(s.responseLock);
  s.responses.push_back(map);
}

// The JSON object a store put under "json" (the map's entry is removed; the caller releases it).
json_object* takeJson(CDS_Map* response) {
  SValue key{};
  Value_SetString(&key, "json");
  json_object* json = nullptr;
  if (MapEntry* entry = response->Find(&key)) {
    if (Value_Kind(&entry->value) == KIND_PTR) json = static_cast<json_object*>(entry->value.value.ptr);
    // Removing the entry makes a second call return null, so the object is released once, and the
    // game never sees the raw pointer in the event's map.
    response->Delete(&key);
  }
  Value_Free(&key);
  return json;
}

void addText(CDS_Map* map, const char* key, const char* text) {
  if (text)
    map->AddKeyValue(key, 0, text);
  else
    map->AddKeyValue(key, 0, nullptr);
}

void onProductResponse(CDS_Map* response) {
  json_object* json = takeJson(response);
  // The answer is read into a temporary first, because only its id tells whether an existing
  // product is updated or a new one added. Without an id the table stays unchanged and "index" is
  // -1.
  IAPProduct_Class read;
  read.ReadFromJson(json);
  int32_t index = -1;
  if (read.id) {
    index = IAP_FindProductById(read.id);
    if (index < 0) index = IAP_AddProduct();
    IAPProduct_Class* product = IAP_GetProduct(index);
    product->CopyFrom(read);
    product->verified = true;
  }
  addText(response, "product", read.id);
  response->AddKeyValue("index", index, nullptr);
  json_object_put(json);
}

// The slot a purchase answer belongs to: the reported index when it holds the same product, else the
// slot of the same order, else the completed purchase of the product, else a new slot.
int32_t purchaseSlot(const IAPPurchase_Class& read, int32_t reported) {
  const IAPPurchase_Class* at = IAP_GetPurchase(reported);
  // The reported slot may have been emptied or reused since the request, so its product must still
  // match, here without regard to case. If slot 2 now holds another product, a reported 2 is
  // ignored and the search below decides.
  if (at && at->productId && strcasecmp(at->productId, read.productId) == 0) return reported;
  int32_t slot = read.orderId ? IAP_FindPurchaseByOrder(read.orderId) : -1;
  if (slot < 0) slot = IAP_FindCompletedPurchase(read.productId);
  if (slot < 0) slot = IAP_AddPurchaseSlot();
  return slot;
}

void onPurchaseResponse(CDS_Map* response) {
  json_object* json = takeJson(response);
  IAPPurchase_Class read;
  int32_t index = read.ReadFromJson(json);
  // Without a product id no slot is touched, and "index" passes on whatever the answer reported,
  // or -1.
  if (read.productId) {
    index = purchaseSlot(read, index);
    IAP_GetPurchase(index)->CopyFrom(read);
  }
  response->AddKeyValue("index", index, nullptr);
  response->AddKeyValue("response", read.response, nullptr);
  json_object_put(json);
}

void onConsumeResponse(CDS_Map* response) {
  json_object* json = takeJson(response);
  // Both texts point into the JSON object, so it may be released only after their last use at the
  // end.
  const char* productId = nullptr;
  const char* token = nullptr;
  bool consumed = false;
  if (json && json_object_is_type(json, json_type_object)) {
    json_object_object_foreach(json, name, member) {
      if (strcasecmp(name, "productId") == 0) productId = json_object_get_string(member);
      else if (strcasecmp(name, "token") == 0) token = json_object_get_string(member);
      else if (strcasecmp(name, "consumed") == 0) {
        const char* text = json_object_get_string(member);
        // json-c gives the text "true" for a JSON true as well as for the string "true", so either
        // form counts as consumed.
        consumed = text && strcasecmp(text, "true") == 0;
      }
    }
  }
  if (productId && consumed) {
    billing("BILLING(R): Product %s has been consumed\n", productId);
    // With no token in the answer nothing matches, and the purchase keeps its slot although the
    // event still reports "consumed" as 1.
    IAP_InvalidatePurchase(productId, token);
  }
  addText(response, "product", productId);
  response->AddKeyValue("consumed", consumed ? 1 : 0, nullptr);
  json_object_put(json);
}

}  // namespace

const IAPStore* IAP_SetStore(const IAPStore* replacement) {
  const IAPStore* previous = store().store;
  // Only the pointer is kept, so the structure must stay alive for as long as it is the current
  // store.
  store().store = replacement ? replacement : &kNoStore;
  return previous;
}

int32_t IAP_Status() { return store().status; }

CDS_Map* IAP_MakeRequestMap(int32_t count, const IAPRequestEntry* entries) {
  auto* map = new CDS_Map(16);
  for (int32_t i = 0; i < count; ++i) map->AddKeyValue(entries[i].key, entries[i].real, entries[i].text);
  return map;
}

// Owns the request from here on: it is sent, kept in the deferred queue, or deleted at the end
// when the status refuses it.
void IAP_QueueOrSend(CDS_Map* request, int32_t type) {
  StoreState& s = store();
  switch (s.status) {
    case IAP_STATUS_NOT_ACTIVATED:
    case IAP_STATUS_UNAVAILABLE:
      if (type == IAP_REQUEST_ACTIVATE) return IAP_SendRequest(request);
      billing("BILLING: Request ignored; Store is not available\n");
      break;
    case IAP_STATUS_ACTIVATING:
    case IAP_STATUS_BUSY:
      billing("BILLING: Request deferred, store isn't available right now\n");
      s.deferred.push_back(request);
      return;
    case IAP_STATUS_AVAILABLE:
      if (type != IAP_REQUEST_ACTIVATE) return IAP_SendRequest(request);
      billing("BILLING: Activate request ignored; Store has already loaded\n");
      break;
    // While purchases are being restored a request ends up here and is deleted, not deferred.
    default:
      break;
  }
  delete request;
}

void IAP_SendRequest(CDS_Map* request) {
  StoreState& s = store();
  const IAPStore* st = s.store;
  // The texts passed to the store belong to the request, which is deleted below, so a store that
  // works on after its call returns must copy them.
  const char* product = IAP_MapText(request, "product");
  switch (requestType(request)) {
    case IAP_REQUEST_ACTIVATE:
      // Each known request moves the status away from available, which makes later ones wait or be
      // dropped until a response changes it back.
      s.status = IAP_STATUS_ACTIVATING;
      st->activate();
      break;
    case IAP_REQUEST_PURCHASE: {
      s.status = IAP_STATUS_BUSY;
      double index = 0;
      IAP_MapNumber(request, "purchaseIndex", &index);
      st->purchase(product, IAP_MapText(request, "payload"), Convert_RealToInt32(index));
      break;
    }
    case IAP_REQUEST_CONSUME:
      s.status = IAP_STATUS_BUSY;
      st->consume(product);
      break;
    case IAP_REQUEST_PRODUCT_DETAILS:
      s.status = IAP_STATUS_BUSY;
      st->requestProductDetails(product);
      break;
    case IAP_REQUEST_RESTORE:
      s.status = IAP_STATUS_RESTORING;
      st->restorePurchases();
      break;
    default:
      s.status = IAP_STATUS_AVAILABLE;
      break;
  }
  delete request;
}

// Leaving the switch by break means the store is free again; returning early keeps the status as
// the case left it.
void IAP_HandleResponse(CDS_Map* response) {
  StoreState& s = store();
  switch (requestType(response)) {
    case IAP_RESPONSE_STORE_STATUS: {
      double status = -1;
      IAP_MapNumber(response, "status", &status);
      // Zero means success here, unlike in IAPStatus: a posted 0 makes the store available, while
      // any other number, even 1, makes it unavailable. Deferred requests then stay queued.
      if (Convert_RoundToInt32(status) != 0) {
        s.status = IAP_STATUS_UNAVAILABLE;
        return;
      }
      break;
    }
    case IAP_RESPONSE_PRODUCT:
      onProductResponse(response);
      // Products that arrive during activation do not end it; the status response does.
      if (s.status == IAP_STATUS_ACTIVATING) return;
      break;
    case IAP_RESPONSE_PURCHASE:
      onPurchaseResponse(response);
      // A restore can bring several purchases, so one of them must not free the store; the
      // restore-finished response does that.
      if (s.status == IAP_STATUS_ACTIVATING || s.status == IAP_STATUS_RESTORING) return;
      break;
    case IAP_RESPONSE_CONSUME:
      onConsumeResponse(response);
      break;
    case IAP_RESPONSE_RESTORE_FINISHED:
      break;
    default:
      return;
  }
  s.status = IAP_STATUS_AVAILABLE;
  if (s.deferred.empty()) return;
  CDS_Map* next = s.deferred.front();
  s.deferred.pop_front();
  if (LogConsole) LogConsole->Output("BILLING: Executing deferred request=%d\n", requestType(next));
  // One deferred request runs per response, because sending it makes the store busy again. With
  // two waiting, the second goes out when the first has been answered.
  IAP_SendRequest(next);
}

void IAP_PostStoreStatus(int32_t status) {
  auto* map = new CDS_Map(16);
  map->AddKeyValue("type", IAP_RESPONSE_STORE_STATUS, nullptr);
  map->AddKeyValue("status", status, nullptr);
  postMap(map);
}

void IAP_PostResponse(int32_t type, json_object* json) {
  auto* map = new CDS_Map(16);
  map->AddKeyValue("type", type, nullptr);
  if (json) {
    SValue key{};
    SValue value{};
    Value_SetString(&key, "json");
    Value_SetPtr(&value, json);
    map->Add(&key, &value);
    // Only the key is freed; the object now belongs to the queued map, and takeJson gets it out
    // again.
    Value_Free(&key);
  }
  postMap(map);
}

void IAP_ProcessEvents() {
  StoreState& s = store();
  std::vector<CDS_Map*> taken;
  {
    std::lock_guard<std::mutex> hold(s.responseLock);
    // The responses are moved out and handled without the lock, because event code may activate
    // the store, whose answer locks the same mutex, which cannot be locked twice by one thread.
    // Responses posted meanwhile wait for the next call.
    taken.assign(s.responses.begin(), s.responses.end());
    s.responses.clear();
  }
  for (CDS_Map* response : taken) {
    int32_t index = DS_MapNewIndex();
    DS_MapPlace(index, response);
    // Handling comes before the event, so the game finds the tables and status updated and keys
    // such as "index" already in the map.
    IAP_HandleResponse(response);
    // A store answer whose type has no handler may still carry its object.
    json_object_put(takeJson(response));
    IAP_SetDataMap(index);
    World_PerformListed(ev_other, 66);  // the in-app purchase event
    // The event may have destroyed the map itself and the index may have been given to another
    // one, so the map is destroyed only if it is still this response.
    if (DS_MapAt(index) == response) DS_MapDestroy(index);
  }
}

void IAP_Reset() {
  StoreState& s = store();
  for (CDS_Map* request : s.deferred) delete request;
  s.deferred.clear();
  {
    std::lock_guard<std::mutex> hold(s.responseLock);
    for (CDS_Map* response : s.responses) {
      // The JSON object is taken out and released before its map is deleted, as nothing else would
      // hold the pointer then.
      json_object_put(takeJson(response));
      delete response;
    }
    s.responses.clear();
  }
  // The chosen store stays in place; only its status, queues and tables are cleared.
  s.status = IAP_STATUS_NOT_ACTIVATED;
  IAP_FreeTables();
}
