// The product and purchase records and their tables: lookups, the readers from ds_maps and store
// answers, and the writers into ds_maps for the game.
#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/net/IAP/IAP_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The vectors own the records through plain pointers, so a record keeps its address when a table
// grows. Products are deleted only by IAP_FreeTables, purchases also by IAP_InvalidatePurchase.
struct IAPTables {
  std::vector<IAPProduct_Class*> products;
  std::vector<IAPPurchase_Class*> purchases;  // null: an empty slot
};

IAPTables& tables() {
  static IAPTables t;
  return t;
}

// Replaces an owned text with a copy; null clears it. The old text is freed before the copy is
// made, so text must not point into the field being set.
void setText(char** field, const char* text) {
  MEM_FREE(*field);
  *field = text ? String_Duplicate(text) : nullptr;
}

// A null on either side never matches, so two records that both lack an order id or token do not
// count as equal.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The value of a key of a map, or null.
const SValue* mapValue(const CDS_Map* map, const char* key) {
  if (!map) return nullptr;
  SValue k{};
  // The key wraps the caller's text and is not freed here, unlike the keys addString builds with
  // Value_SetString.
  Value_SetStringOwned(&k, const_cast<char*>(key));
  const MapEntry* entry = map->Find(&k);
  return entry ? &entry->value : nullptr;
}

// A string value of a key (a string without text reads as ""), or null.
const char* stringOf(const CDS_Map* map, const char* key) {
  const SValue* v = mapValue(map, key);
  return v && Value_Kind(v) == KIND_STRING ? (v->value.text ? v->value.text : "") : nullptr;
}

// The map of an index for writing; reports the missing structure as the ds built-ins do.
CDS_Map* mapForWriting(int32_t map) {
  CDS_Map* m = DS_MapAt(map);
  if (!m) Error_ShowRuntime(DS_MISSING_MESSAGE, false);
  return m;
}

// Adds a string entry; no text gives a string without text.
void addString(CDS_Map* map, const char* key, const char* text) {
  SValue k{};
  SValue v{};
  Value_SetString(&k, key);
  if (text)
    Value_SetString(&v, text);
  else
    Value_SetStringOwned(&v, nullptr);
  map->Add(&k, &v);
  Value_Free(&k);
  Value_Free(&v);
}

// json-c keeps the returned text inside the value, so it lasts only until the object is released;
// the setters copy it before that. A value that is not a string comes back as its JSON text, so
// the number 12 gives "12".
const char* jsonText(json_object* value) { return json_object_get_string(value); }

}  // namespace

const char* IAP_MapText(const CDS_Map* map, const char* key) { return stringOf(map, key); }

// An absent key leaves out untouched, which is why callers set their default in it before the
// call.
bool IAP_MapNumber(const CDS_Map* map, const char* key, double* out) {
  const SValue* v = mapValue(map, key);
  return v && Value_Number(v, out);
}

IAPProduct_Class::~IAPProduct_Class() {
  MEM_FREE(id);
  MEM_FREE(title);
  MEM_FREE(description);
  MEM_FREE(price);
  MEM_FREE(type);
}

void IAPProduct_Class::SetId(const char* text) { setText(&id, text); }
void IAPProduct_Class::SetTitle(const char* text) { setText(&title, text); }
void IAPProduct_Class::SetDescription(const char* text) { setText(&description, text); }
void IAPProduct_Class::SetPrice(const char* text) { setText(&price, text); }
void IAPProduct_Class::SetType(const char* text) { setText(&type, text); }

void IAPProduct_Class::ReadFromMap(int32_t map) {
  // A missing map is not reported here: every lookup on null finds nothing, so the texts stay as
  // they were and only the price is set, to "0.00".
  const CDS_Map* m = DS_MapAt(map);
  if (const char* s = stringOf(m, "id")) SetId(s);
  if (const char* s = stringOf(m, "title")) SetTitle(s);
  if (const char* s = stringOf(m, "description")) SetDescription(s);
  // The price has its own rules: a string is taken as it stands, a real 1.5 becomes "1.50", an
  // absent key becomes "0.00", and a value of another kind keeps the field.
  const SValue* priceValue = mapValue(m, "price");
  if (priceValue && Value_Kind(priceValue) == KIND_STRING) {
    SetPrice(priceValue->value.text ? priceValue->value.text : "");
  } else if (!priceValue || Value_Kind(priceValue) == KIND_REAL) {
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.2f", priceValue ? priceValue->value.real : 0.0);
    SetPrice(formatted);
  }
  // "itemType" is consulted only when "type" is absent or not a string.
  if (const char* s = stringOf(m, "type"))
    SetType(s);
  else if (const char* s2 = stringOf(m, "itemType"))
    SetType(s2);
}

void IAPProduct_Class::ReadFromJson(json_object* object) {
  if (!object || !json_object_is_type(object, json_type_object)) return;
  json_object_object_foreach(object, name, member) {
    // A JSON null arrives as a null pointer, for which json_object_is_type denies the string type,
    // so nulls are skipped too. A price sent as a number is likewise ignored.
    if (!json_object_is_type(member, json_type_string)) continue;
    const char* text = jsonText(member);
    if (strcasecmp(name, "productId") == 0) SetId(text);
    else if (strcasecmp(name, "title") == 0) SetTitle(text);
    else if (strcasecmp(name, "price") == 0) SetPrice(text);
    else if (strcasecmp(name, "description") == 0) SetDescription(text);
    else if (strcasecmp(name, "type") == 0) SetType(text);
  }
}

void IAPProduct_Class::WriteToMap(int32_t map) const {
  CDS_Map* m = mapForWriting(map);
  if (!m) return;
  m->Clear();
  // The id is written even when it has no text, while the other texts get a key only when they are
  // set.
  addString(m, "id", id);
  if (title) addString(m, "title", title);
  if (description) addString(m, "description", description);
  if (price) addString(m, "price", price);
  if (type) addString(m, "type", type);
  m->AddKeyValue("verified", verified ? 1 : 0, nullptr);
}

// A text missing in the other product clears the one here, so the copy replaces all five instead
// of merging them. The caller decides about the verified flag.
void IAPProduct_Class::CopyFrom(const IAPProduct_Class& other) {
  SetId(other.id);
  SetTitle(other.title);
  SetDescription(other.description);
  SetPrice(other.price);
  SetType(other.type);
}

IAPPurchase_Class::~IAPPurchase_Class() {
  MEM_FREE(orderId);
  MEM_FREE(productId);
  MEM_FREE(receipt);
  MEM_FREE(token);
  MEM_FREE(payload);
}

void IAPPurchase_Class::SetOrderId(const char* text) { setText(&orderId, text); }
void IAPPurchase_Class::SetProductId(const char* text) { setText(&productId, text); }
void IAPPurchase_Class::SetReceipt(const char* text) { setText(&receipt, text); }
void IAPPurchase_Class::SetToken(const char* text) { setText(&token, text); }
void IAPPurchase_Class::SetPayload(const char* text) { setText(&payload, text); }

int32_t IAPPurchase_Class::ReadFromJson(json_object* object) {
  int32_t reportedIndex = -1;
  if (!object || !json_object_is_type(object, json_type_object)) return reportedIndex;
  json_object_object_foreach(object, name, member) {
    // A null member keeps the field. Unlike the product reader, this one does not check for
    // strings, so an order id sent as a number is stored as its text.
    if (!member) continue;
    if (strcasecmp(name, "orderId") == 0) SetOrderId(jsonText(member));
    else if (strcasecmp(name, "productId") == 0) SetProductId(jsonText(member));
    else if (strcasecmp(name, "purchaseState") == 0) state = json_object_get_int(member);
    else if (strcasecmp(name, "purchaseTime") == 0) time = Convert_RealToInt32(json_object_get_double(member));
    else if (strcasecmp(name, "purchaseToken") == 0) SetToken(jsonText(member));
    else if (strcasecmp(name, "response") == 0) response = json_object_get_int(member);
    else if (strcasecmp(name, "developerPayload") == 0) SetPayload(jsonText(member));
    else if (strcasecmp(name, "receipt") == 0) SetReceipt(jsonText(member));
    else if (strcasecmp(name, "purchaseIndex") == 0) reportedIndex = json_object_get_int(member);
  }
  return reportedIndex;
}

void IAPPurchase_Class::WriteToMap(int32_t map) const {
  CDS_Map* m = mapForWriting(map);
  if (!m) return;
  m->Clear();
  // All eight keys are written, even for texts that are not set, so the game can rely on their
  // presence. The state goes out under the name "status".
  addString(m, "product", productId);
  addString(m, "order", orderId);
  addString(m, "receipt", receipt);
  addString(m, "payload", payload);
  addString(m, "token", token);
  m->AddKeyValue("status", state, nullptr);
  m->AddKeyValue("time", time, nullptr);
  m->AddKeyValue("response", response, nullptr);
}

// Overwrites the whole record, including what IAP_Acquire put in the slot. An answer without
// "purchaseState" therefore leaves the state at -2, the default of the record it was read into.
void IAPPurchase_Class::CopyFrom(const IAPPurchase_Class& other) {
  SetOrderId(other.orderId);
  SetProductId(other.productId);
  SetReceipt(other.receipt);
  SetToken(other.token);
  SetPayload(other.payload);
  response = other.response;
  time = other.time;
  state = other.state;
}

int32_t IAP_AddProduct() {
  tables().products.push_back(new IAPProduct_Class);
  return static_cast<int32_t>(tables().products.size()) - 1;
}

IAPProduct_Class* IAP_GetProduct(int32_t index) {
  auto& products = tables().products;
  // Null here only means an index outside the table, since product entries are never emptied one
  // by one.
  return index >= 0 && static_cast<size_t>(index) < products.size() ? products[index] : nullptr;
}

// The comparison respects case and the first match wins, so of two products with the same id only
// the one with the lower index is found.
int32_t IAP_FindProductById(const char* id) {
  auto& products = tables().products;
  for (size_t i = 0; i < products.size(); ++i)
    if (same(products[i]->id, id)) return static_cast<int32_t>(i);
  return -1;
}

int32_t IAP_FindProduct(const SValue* value) {
  if (Value_Kind(value) == KIND_REAL) {
    int32_t index = Convert_RoundToInt32(value->value.real);
    return IAP_GetProduct(index) ? index : -1;
  }
  return IAP_FindProductById(Value_TextOrNull(value));
}

void IAP_ReadProducts(int32_t list) {
  CDS_List* l = DS_ListAt(list);
  if (!l) {
    Error_ShowRuntime(DS_MISSING_MESSAGE, false);
    return;
  }
  // The tables grow by what the list holds on each call; an id that is already present is not
  // merged but added again.
  int32_t n = l->Size();
  tables().products.reserve(tables().products.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t map = Convert_RealToInt32(Value_RealOrZero(l->FindValue(i)));
    if (map < 0) continue;
    // An index that is not negative but has no map still adds a product, one without an id and
    // with the price "0.00".
    IAP_GetProduct(IAP_AddProduct())->ReadFromMap(map);
  }
}

int32_t IAP_ReadProductJson(const char* text) {
  int32_t decoded = Json_TextToMap(text, -1);
  CDS_Map* map = DS_MapAt(decoded);
  if (!map) return -1;
  tables().products.reserve(tables().products.size() + static_cast<size_t>(map->Size()));
  for (const SValue* key = map->FindFirst(); key; key = map->FindNext(key)) {
    IAPProduct_Class* product = IAP_GetProduct(IAP_AddProduct());
    // The top-level key serves as the id, and an "id" string inside the nested map may then
    // replace it. {"gold": {"title": "Gold"}} gives a product with id "gold" and title "Gold".
    product->SetId(Value_TextOrNull(key));
    const SValue& value = map->Find(key)->value;
    // Both tests must hold before the number is used as a map index, so {"gold": 5} adds a product
    // with only its id and does not read map 5.
    if ((value.kind & VALUE_FLAG_DS_MAP) && DS_IsMarked(&value))
      product->ReadFromMap(Convert_RealToInt32(value.value.real));
  }
  map->Clear();
  DS_MapDestroy(decoded);
  // The map is already destroyed, so this index tells the caller only that the text decoded.
  return decoded;
}

// Takes the lowest empty slot before growing the table: with slots 0 and 2 filled and 1 emptied,
// the next purchase gets 1. A purchase index kept by the game may thus later name another
// purchase.
int32_t IAP_AddPurchaseSlot() {
  auto& purchases = tables().purchases;
  for (size_t i = 0; i < purchases.size(); ++i) {
    if (purchases[i]) continue;
    purchases[i] = new IAPPurchase_Class;
    return static_cast<int32_t>(i);
  }
  purchases.push_back(new IAPPurchase_Class);
  return static_cast<int32_t>(purchases.size()) - 1;
}

IAPPurchase_Class* IAP_GetPurchase(int32_t index) {
  auto& purchases = tables().purchases;
  // An empty slot holds null, so it gives the same answer as an index outside the table.
  return index >= 0 && static_cast<size_t>(index) < purchases.size() ? purchases[index] : nullptr;
}

int32_t IAP_FindPurchaseByOrder(const char* orderId) {
  auto& purchases = tables().purchases;
  for (size_t i = 0; i < purchases.size(); ++i)
    if (purchases[i] && same(purchases[i]->orderId, orderId)) return static_cast<int32_t>(i);
  return -1;
}

int32_t IAP_FindPurchase(const SValue* value) {
  // The number is not checked against the table; IAP_GetPurchase does that when the index is used.
  if (Value_Kind(value) == KIND_REAL) return Convert_RoundToInt32(value->value.real);
  return IAP_FindPurchaseByOrder(Value_TextOrNull(value));
}

int32_t IAP_FindCompletedPurchase(const char* productId) {
  auto& purchases = tables().purchases;
  for (size_t i = 0; i < purchases.size(); ++i) {
    const IAPPurchase_Class* p = purchases[i];
    // State 0 is required, so a slot still waiting for its answer at -2 is passed over even when
    // the product matches.
    if (p && same(p->productId, productId) && p->state == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// Removes every purchase that matches both texts, not just the first. The texts must not belong to
// a purchase in the table, because they are still compared after a matching record has been
// deleted.
void IAP_InvalidatePurchase(const char* productId, const char* token) {
  auto& purchases = tables().purchases;
  for (size_t i = 0; i < purchases.size(); ++i) {
    IAPPurchase_Class* p = purchases[i];
    if (!p || !same(p->productId, productId) || !same(p->token, token)) continue;
    if (LogConsole) LogConsole->Output("BILLING(R): Invalidating purchase %d\n", static_cast<int>(i));
    delete p;
    // The slot is emptied rather than erased, so the indices of the purchases behind it stay
    // valid.
    purchases[i] = nullptr;
  }
}

void IAP_FreeTables() {
  for (IAPProduct_Class* p : tables().products) delete p;
  for (IAPPurchase_Class* p : tables().purchases) delete p;
  // Fresh tables replace the deleted pointers, so a later lookup finds nothing and new indices
  // start at 0 again.
  tables() = IAPTables{};
}

int32_t IAP_ProductCount() { return static_cast<int32_t>(tables().products.size()); }

const char* IAP_ProductId(int32_t index) {
  const IAPProduct_Class* p = IAP_GetProduct(index);
  return p ? p->id : nullptr;
}

int32_t IAP_PurchaseState(int32_t index) {
  const IAPPurchase_Class* p = IAP_GetPurchase(index);
  return p ? p->state : -3;
}
