// What the purchase files share: the two record classes, their tables and the request routing.
#pragma once
#include <cstdint>

#include "engine/net/IAP/IAP.h"

class CDS_Map;
struct SValue;

class IAPProduct_Class {
 public:
  IAPProduct_Class() = default;
  ~IAPProduct_Class();
  IAPProduct_Class(const IAPProduct_Class&) = delete;
  IAPProduct_Class& operator=(const IAPProduct_Class&) = delete;

  void SetId(const char* text);
  void SetTitle(const char* text);
  void SetDescription(const char* text);
  void SetPrice(const char* text);
  void SetType(const char* text);
  // Fills the fields from the ds_map of that index; a key that gives no string keeps the field (the
  // price also takes a real, formatted "%.2f").
  void ReadFromMap(int32_t map);
  // Fills the fields from the string members of a store answer (names without regard to case).
  void ReadFromJson(json_object* object);
  // Clears the ds_map of that index and writes the product into it.
  void WriteToMap(int32_t map) const;
  // The five texts of another product (not the verified flag).
  void CopyFrom(const IAPProduct_Class& other);

  char* id = nullptr;
  char* title = nullptr;
  char* description = nullptr;
  char* price = nullptr;
  char* type = nullptr;
  bool verified = false;
};

class IAPPurchase_Class {
 public:
  IAPPurchase_Class() = default;
  ~IAPPurchase_Class();
  IAPPurchase_Class(const IAPPurchase_Class&) = delete;
  IAPPurchase_Class& operator=(const IAPPurchase_Class&) = delete;

  void SetOrderId(const char* text);
  void SetProductId(const char* text);
  void SetReceipt(const char* text);
  void SetToken(const char* text);
  void SetPayload(const char* text);
  // Fills the fields from a store answer; the "purchaseIndex" member, or -1 when there is none.
  int32_t ReadFromJson(json_object* object);
  void WriteToMap(int32_t map) const;
  void CopyFrom(const IAPPurchase_Class& other);

  char* orderId = nullptr;
  char* productId = nullptr;
  char* receipt = nullptr;
  char* token = nullptr;
  char* payload = nullptr;
  int32_t response = 0;
  int32_t time = 0;
  int32_t state = -2;  // 0 purchased; -2 the store has not answered
};

// The product table: appended only; a product's index is its position.
int32_t IAP_AddProduct();  // a new empty product; its index
IAPProduct_Class* IAP_GetProduct(int32_t index);
int32_t IAP_FindProductById(const char* id);

// The purchase table: slots are reused after invalidation; a slot's index is the purchase index.
int32_t IAP_AddPurchaseSlot();
// The purchase in a slot; null for an empty slot or an index outside the table.
IAPPurchase_Class* IAP_GetPurchase(int32_t index);
int32_t IAP_FindPurchaseByOrder(const char* orderId);
// Frees the purchases of that product id and token and empties their slots.
void IAP_InvalidatePurchase(const char* productId, const char* token);
void IAP_FreeTables();

// Requests: a map of {key, real or text} entries, routed by the store status (taken over).
struct IAPRequestEntry {
  const char* key;
  double real;
  const char* text;
};
CDS_Map* IAP_MakeRequestMap(int32_t count, const IAPRequestEntry* entries);
void IAP_QueueOrSend(CDS_Map* request, int32_t type);
void IAP_SendRequest(CDS_Map* request);
// Applies one response to the tables and the status.
void IAP_HandleResponse(CDS_Map* response);

// The text of a string value of a map key; null when the key is absent or not a string.
const char* IAP_MapText(const CDS_Map* map, const char* key);
// The number of a key; false when absent or not a number.
bool IAP_MapNumber(const CDS_Map* map, const char* key, double* out);
