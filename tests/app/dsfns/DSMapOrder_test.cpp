// The order in which ds_map_find_first / find_next / find_last / find_previous walk a map, for the bucket
// counts ds_map_create gives (orders written out), across the growth of a map and after deletions; and
// ds_priority's ties through the built-ins.
#include <string>
#include <vector>

#include "app/dsfns/DSFnsTestSupport.h"

namespace {

using namespace dsfnstest;
using Keys = std::vector<std::string>;

class DSMapOrderFns : public DSFamilyTest {
 protected:
  static std::string KeyOf(const char* name, std::vector<SValue> args) {
    Call c(name, std::move(args));
    return c.isText() ? c.text() : std::string();
  }
  static Keys Forward(double m) {
    Keys keys;
    for (std::string k = KeyOf("ds_map_find_first", {Real(m)}); !k.empty();
         k = KeyOf("ds_map_find_next", {Real(m), Text(k.c_str())}))
      keys.push_back(k);
    return keys;
  }
  static Keys Backward(double m) {
    Keys keys;
    for (std::string k = KeyOf("ds_map_find_last", {Real(m)}); !k.empty();
         k = KeyOf("ds_map_find_previous", {Real(m), Text(k.c_str())}))
      keys.insert(keys.begin(), k);
    return keys;
  }
};

TEST_F(DSMapOrderFns, BucketCountsGiveTheirOrders) {
  struct Case {
    std::vector<SValue> args;
    Keys order;
  } cases[] = {
      {{}, {"k10", "k11", "k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}},
      {{Real(3)}, {"k0", "k2", "k9", "k11", "k4", "k6", "k1", "k3", "k8", "k10", "k5", "k7"}},
      {{Real(16)}, {"k0", "k8", "k10", "k7", "k9", "k11", "k6", "k1", "k4", "k3", "k2", "k5"}},
      {{Real(1)}, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "k11"}},
  };
  for (Case& c : cases) {
    double m = Num("ds_map_create", c.args);
    for (int i = 0; i < 12; ++i) Call("ds_map_add", {Real(m), Text(("k" + std::to_string(i)).c_str()), Real(i)});
    EXPECT_EQ(Forward(m), c.order);
    EXPECT_EQ(Backward(m), c.order);
  }
}

TEST_F(DSMapOrderFns, DeletingAndAddingAgainAcrossGrowth) {
  double m = New("ds_map_create");
  for (int i = 0; i < 20; ++i) Call("ds_map_add", {Real(m), Text(("k" + std::to_string(i)).c_str()), Real(i)});
  for (const char* k : {"k3", "k7", "k11", "k0", "k19"}) Call("ds_map_delete", {Real(m), Text(k)});
  for (const char* k : {"k3", "x", "k0"}) Call("ds_map_add", {Real(m), Text(k), Real(1)});
  Keys expected{"k16", "k17", "k14", "k15", "k12", "k13", "k10", "k9", "k8", "x", "k6", "k5", "k4",
                "k18", "k3", "k2", "k1", "k0"};
  EXPECT_EQ(Forward(m), expected);
  EXPECT_EQ(Backward(m), expected);
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 18);
}

// Equal priorities: the first in array order for both extremes, the last element moving into a deleted
// place; ds_priority_change_priority and ds_priority_delete_value keep that rule.
TEST_F(DSMapOrderFns, PriorityTies) {
  double q = New("ds_priority_create");
  const std::pair<const char*, double> entries[] = {{"a", 2}, {"b", 7}, {"c", 2}, {"d", 7}, {"e", 2}};
  for (auto [v, p] : entries) Call("ds_priority_add", {Real(q), Text(v), Real(p)});
  struct Step {
    const char* name;
    std::string result;
  } steps[] = {
      {"ds_priority_find_min", "a"},   {"ds_priority_find_max", "b"},   {"ds_priority_delete_min", "a"},
      {"ds_priority_find_min", "e"},   {"ds_priority_delete_max", "b"}, {"ds_priority_find_max", "d"},
      {"ds_priority_delete_min", "e"}, {"ds_priority_delete_min", "c"}, {"ds_priority_delete_min", "d"},
  };
  // a b c d e -> (a gone, e in) e b c d -> (b gone, d in) e d c -> (e gone, c in) c d -> d -> empty.
  for (const Step& s : steps) EXPECT_EQ(KeyOf(s.name, {Real(q)}), s.result) << s.name;
  EXPECT_EQ(Num("ds_priority_find_min", {Real(q)}), 0);
  for (auto [v, p] : entries) Call("ds_priority_add", {Real(q), Text(v), Real(p)});
  Call("ds_priority_change_priority", {Real(q), Text("c"), Real(1)});
  EXPECT_EQ(KeyOf("ds_priority_find_min", {Real(q)}), "c");
  Call("ds_priority_delete_value", {Real(q), Text("c")});
  EXPECT_EQ(KeyOf("ds_priority_find_min", {Real(q)}), "a");
  Call("ds_priority_change_priority", {Real(q), Text("a"), Real(7)});
  EXPECT_EQ(KeyOf("ds_priority_find_max", {Real(q)}), "a");
  EXPECT_EQ(KeyOf("ds_priority_find_min", {Real(q)}), "e");
}

}  // namespace
