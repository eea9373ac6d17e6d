// In-app purchases: the product list read at activation, the "no store" sequence a game sees here, and
// a fake store that answers activation, purchase and consume, with requests deferred, refused and
// dropped by the store status.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/net/IAP/IAP.h"
#include "engine/net/IAP/IAP_Data.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::TakeError;
using builtintest::Text;

// A store that records what it was asked; activation answers "available" in a later frame.
struct FakeStore {
  // One line per request in the order received, so a test can compare the whole exchange at once.
  std::vector<std::string> calls;
};
// The functions of kFakeStore capture nothing and reach the running test's store through this
// pointer, so it must be set before they can be called.
FakeStore* gStore = nullptr;

const IAPStore kFakeStore = {
    [] {
      gStore->calls.push_back("activate");
      // The status is only posted here and takes effect in IAP_ProcessEvents. Until then the store
      // counts as activating, which is what lets a test defer requests.
      IAP_PostStoreStatus(0);
    },
    [](const char* product, const char* payload, int32_t index) {
      // A null payload is recorded as "-", since a string cannot be built from a null pointer.
      gStore->calls.push_back(std::string("purchase ") + product + " " + (payload ? payload : "-") + " " +
                              std::to_string(index));
    },
    [](const char* product) { gStore->calls.push_back(std::string("consume ") + product); },
    [](const char* product) { gStore->calls.push_back(std::string("details ") + product); },
    [] { gStore->calls.push_back("restore"); },
};

class IAPTest : public testing::Test {
 protected:
  void SetUp() override {
    InitIAPFunctions();
    IAP_SetDataMap(-1);
  }
  void TearDown() override {
    // The store is detached before gStore is cleared, so none of its functions can run with a null
    // pointer.
    IAP_SetStore(nullptr);
    gStore = nullptr;
    IAP_Reset();
    DS_FreeAll();
    TakeError();
    Code_Function_Clear();
  }
  // A product map with the given entries (text or real values).
  static int32_t productMap(std::initializer_list<SDSMapEntryInit> entries) { return DS_MapCreateFromEntries(entries); }
  // A ds_list of the given numbers.
  static int32_t listOf(std::initializer_list<double> values) {
    int32_t list = DS_ListCreate();
    for (double x : values) {
      SValue v = Real(x);
      DS_ListAt(list)->Add(&v);
    }
    return list;
  }
  // Gives a text entry as it is and a number cut to a whole one, so 1.5 would read "1". A missing
  // key gives "<absent>", which keeps it apart from an empty text.
  static std::string field(int32_t map, const char* key) {
    SValue k = Text(key);
    const MapEntry* e = DS_MapAt(map)->Find(&k);
    Value_Free(&k);
    if (!e) return "<absent>";
    if (const char* t = Value_TextOrNull(&e->value)) return t;
    return std::to_string(static_cast<long long>(e->value.value.real));
  }
  CapturedLog log;
  bool logged(const std::string& line) {
    for (const std::string& l : log.lines)
      if (l == line) return true;
    return false;
  }
};

TEST_F(IAPTest, ActivationReadsTheProductMaps) {
  int32_t first = productMap({{"id", 0, "gold"}, {"price", 1.5, nullptr}});
  int32_t third = productMap({{"id", 0, "gem"}, {"price", 0, "€2"}, {"itemType", 0, "durable"}, {"title", 0, "Gem"}});
  // Has both type and itemType, and the expected "consumable" shows that type wins. The gem above
  // has itemType alone, which then serves as its type.
  int32_t noPrice = productMap({{"id", 0, "plain"}, {"type", 0, "consumable"}, {"itemType", 0, "durable"}});
  // The -1 names no map and is skipped, so four entries give three products and the gem becomes
  // product 1.
  int32_t list = listOf({static_cast<double>(first), -1, static_cast<double>(third), static_cast<double>(noPrice)});
  { Call call("iap_activate", {Real(list)}); }
  ASSERT_EQ(IAP_ProductCount(), 3);
  int32_t details = DS_MapCreate();
  struct Case {
    int32_t product;
    const char* id;
    const char* price;
    const char* type;
  };
  // A numeric price becomes text with two decimals and a missing one "0.00", while a text price is
  // kept. Gold goes first, so its absent type is checked on a map that no other product has
  // filled.
  for (Case c : {Case{0, "gold", "1.50", "<absent>"}, Case{1, "gem", "€2", "durable"}, Case{2, "plain", "0.00", "consumable"}}) {
    EXPECT_EQ(Call("iap_product_details", {Real(c.product), Real(details)}).real(), 1);
    EXPECT_EQ(field(details, "id"), c.id);
    EXPECT_EQ(field(details, "price"), c.price) << c.id;
    EXPECT_EQ(field(details, "type"), c.type) << c.id;
    EXPECT_EQ(field(details, "verified"), "0");
  }
  EXPECT_EQ(Call("iap_product_details", {Real(7), Real(details)}).real(), 0);
  EXPECT_EQ(field(details, "id"), "plain") << "an unknown product leaves the map alone";

  // A second activation appends the products again; lookups by id find the first copy.
  { Call call("iap_activate", {Text("{\"gold\": {\"price\": \"9\"}, \"bare\": 1}")}); }
  // Three products plus two make five: the second gold is not merged, and "bare" counts although
  // its value is a number and not an object.
  ASSERT_EQ(IAP_ProductCount(), 5);
  std::string added = std::string(IAP_ProductId(3)) + "," + IAP_ProductId(4);
  // Either order is accepted, as the test does not rely on the order in which the JSON object's
  // keys are read.
  EXPECT_TRUE(added == "gold,bare" || added == "bare,gold") << added;
  EXPECT_EQ(Call("iap_product_details", {Text("gold"), Real(details)}).real(), 1);
  EXPECT_EQ(field(details, "price"), "1.50") << "the first copy is found";
  EXPECT_TRUE(logged("BILLING: Request deferred, store isn't available right now\n"));
  int32_t ids = DS_ListCreate();
  { Call call("iap_enumerate_products", {Real(ids)}); }
  EXPECT_EQ(DS_ListAt(ids)->Size(), 5);
}

TEST_F(IAPTest, WithoutAStoreTheGameSeesItUnavailable) {
  // The status is -2 before any activation and becomes -1 only when IAP_ProcessEvents has run
  // after one.
  EXPECT_EQ(Call("iap_status", {}).real(), -2);
  int32_t list = listOf({static_cast<double>(productMap({{"id", 0, "gold"}}))});
  { Call call("iap_activate", {Real(list)}); }
  EXPECT_EQ(Call("iap_store_status", {}).real(), 0);
  { Call call("iap_activate", {Real(list)}); }
  IAP_ProcessEvents();
  EXPECT_EQ(Call("iap_status", {}).real(), -1);
  int32_t event = IAP_GetDataMap();
  EXPECT_GE(event, 0) << "iap_data keeps the index of the event's map";
  EXPECT_EQ(DS_MapAt(event), nullptr) << "the map is destroyed after the event";
  // Drops the activation's lines, so the exact comparison below covers the two acquire calls
  // alone.
  log.lines.clear();
  EXPECT_EQ(Call("iap_acquire", {Text("gold"), Text("payload")}).real(), 0) << "the slot is taken all the same";
  // The refused purchase still holds slot 0 with state -2, so the index that iap_acquire returned
  // stays valid.
  EXPECT_EQ(IAP_PurchaseState(0), -2);
  EXPECT_EQ(Call("iap_is_purchased", {Text("gold")}).real(), 0);
  // An unknown product fails earlier than an unavailable store does: it gets -1 instead of a slot
  // and a different log line.
  EXPECT_EQ(Call("iap_acquire", {Text("silver"), Text("")}).real(), -1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"BILLING: Request ignored; Store is not available\n",
                                                  "BILLING(R): Error, product silver does not exist\n"}));
  { Call call("iap_event_queue", {}); }
  EXPECT_NE(TakeError().find("IAP routine has been deprecated"), std::string::npos);
}

TEST_F(IAPTest, AFakeStoreBuysAndConsumes) {
  FakeStore store;
  // Set before the store is installed, because activation calls straight into the fake.
  gStore = &store;
  IAP_SetStore(&kFakeStore);
  int32_t list = listOf({static_cast<double>(productMap({{"id", 0, "gold"}}))});
  { Call call("iap_activate", {Real(list)}); }
  int32_t details = DS_MapCreate();
  { Call call("iap_product_details", {Text("gold"), Real(details)}); }  // deferred while activating
  // Handles the posted status first, which opens the store and lets the waiting details request go
  // out.
  IAP_ProcessEvents();
  EXPECT_EQ(IAP_Status(), 2) << "the one deferred request was sent and set the status again";
  EXPECT_TRUE(logged("BILLING: Executing deferred request=3\n"));

  json_object* detailsAnswer = json_tokener_parse("{\"productId\": \"gold\", \"title\": \"Gold\", \"price\": 3}");
  IAP_PostResponse(IAP_RESPONSE_PRODUCT, detailsAnswer);
  IAP_ProcessEvents();
  // The answer takes the status from 2, busy, to 1, so later requests are sent at once.
  EXPECT_EQ(IAP_Status(), 1);
  { Call call("iap_product_details", {Text("gold"), Real(details)}); }
  // Filled from the product's stored data: the final list of calls holds a single "details gold",
  // so the second call did not ask the store again.
  EXPECT_EQ(field(details, "title"), "Gold");
  EXPECT_EQ(field(details, "verified"), "1");

  EXPECT_EQ(Call("iap_acquire", {Text("gold"), Text("p")}).real(), 0);
  { Call call("iap_consume", {Text("gold")}); }  // deferred while busy
  // The purchaseIndex 0 is the slot that iap_acquire returned. The id is in capitals on purpose,
  // to show that the answer's product id replaces the requested one.
  IAP_PostResponse(IAP_RESPONSE_PURCHASE,
                   json_tokener_parse("{\"productId\": \"GOLD\", \"orderId\": \"o1\", \"purchaseState\": 0, "
                                      "\"purchaseToken\": \"t1\", \"purchaseIndex\": 0, \"receipt\": null}"));
  // Completing the purchase also frees the store for the consume request that was waiting.
  IAP_ProcessEvents();
  EXPECT_EQ(Call("iap_is_purchased", {Text("GOLD")}).real(), 1) << "the store's product id was copied";
  int32_t purchase = DS_MapCreate();
  // The purchase is looked up by the order id from the answer, here "o1", instead of by its slot
  // number.
  EXPECT_EQ(Call("iap_purchase_details", {Text("o1"), Real(purchase)}).real(), 1);
  EXPECT_EQ(field(purchase, "token"), "t1");
  EXPECT_EQ(field(purchase, "status"), "0");

  IAP_PostResponse(IAP_RESPONSE_CONSUME,
                   json_tokener_parse("{\"productId\": \"GOLD\", \"token\": \"t1\", \"consumed\": \"TRUE\"}"));
  IAP_ProcessEvents();
  EXPECT_EQ(IAP_PurchaseState(0), -3) << "the consumed purchase left its slot";
  EXPECT_TRUE(logged("BILLING(R): Invalidating purchase 0\n"));
  // The consume comes after the purchase because it was deferred, and it still names "gold", the
  // id given when it was requested.
  EXPECT_EQ(store.calls, (std::vector<std::string>{"activate", "details gold", "purchase gold p 0", "consume gold"}));

  // A restore makes the store busy restoring: requests meanwhile are dropped without a line.
  { Call call("iap_restore_all", {}); }
  EXPECT_EQ(IAP_Status(), 3);
  log.lines.clear();
  EXPECT_EQ(Call("iap_acquire", {Text("gold"), Real(0)}).real(), 0) << "the emptied slot is reused";
  EXPECT_TRUE(log.lines.empty());
  { Call call("iap_activate", {Real(list)}); }
  // The end of a restore carries no data, so the response is posted with a null object.
  IAP_PostResponse(IAP_RESPONSE_RESTORE_FINISHED, nullptr);
  IAP_ProcessEvents();
  // Removes what the earlier calls logged, so that only the activation on a loaded store is
  // compared.
  log.lines.clear();
  { Call call("iap_activate", {Real(list)}); }
  EXPECT_EQ(log.lines, std::vector<std::string>{"BILLING: Activate request ignored; Store has already loaded\n"});
}

}  // namespace
