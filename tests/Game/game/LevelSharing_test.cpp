// The level-sharing texts: the splitting rule of the replies, page-list records as the browser reads
// them, the request addresses and publish body, the level number of an id, and the game's list script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelSharing.h"

namespace {

using namespace levelshare;
using Pieces = std::vector<std::string>;

TEST(LevelSharingTexts, Split) {
  const struct {
    const char* text;
    const char* sep;
    bool skip;
    Pieces expected;
  } cases[] = {
      {"a|b|c|d", "|", true, {"a", "b", "c", "d"}},
      {"one~~two~", "~", true, {"one", "two"}},
      {"one~~two~", "~", false, {"one", "", "two"}},
      {"~a", "~", false, {"", "a"}},
      {"", "~", true, {}},
      {"~", "~", true, {}},
      {"abc", "~", true, {"abc"}},
      {"a::b", "::", true, {"a", "b"}},
      {"abc", "", true, {"abc"}},
  };
  // An empty piece between two separators survives only with skip off, and a trailing separator
  // adds no piece either way: "one~~two~" gives three pieces without skipping and two with it. An
  // empty separator leaves the text whole.
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.sep, c.skip), c.expected) << c.text << " at " << c.sep;
  // The fourth argument caps the number of pieces; what lies past the cap is dropped, so "c" is
  // not joined onto "b".
  EXPECT_EQ(Split("a~b~c", "~", true, 2), (Pieces{"a", "b"}));
}

TEST(LevelSharingTexts, PageRecords) {
  // Records end in ~ and hold id, name, author and skill in that order; the closing ~ starts no
  // third record.
  auto two = ParsePage("57|Maze|ann|2~58|Easy one|bob|0~");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].id, "57");
  EXPECT_EQ(two[1].name, "Easy one");
  EXPECT_EQ(two[1].skill, "0");
  // Dropping the empty name leaves 9, carl, 1 and extra, which fill the four fields in order.
  auto shifted = ParsePage("9||carl|1|extra");
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_EQ(shifted[0].name, "carl") << "an empty field moves the next ones forward";
  EXPECT_EQ(shifted[0].author, "1");
  EXPECT_EQ(shifted[0].skill, "extra");
  // Fields missing at the end of a record read as "0" rather than as empty text.
  auto shortRecord = ParsePage("12|Solo");
  ASSERT_EQ(shortRecord.size(), 1u);
  EXPECT_EQ(shortRecord[0].author, "0");
  EXPECT_TRUE(ParsePage("").empty());
  std::string many;
  for (int i = 0; i < 100; ++i) many += std::to_string(i) + "|n|a|1~";
  EXPECT_EQ(ParsePage(many).size(), kMaxRecords);
  // One character over the limit discards the whole reply; it is not cut down to the limit.
  EXPECT_TRUE(ParsePage(std::string(kMaxReplyLength + 1, 'x')).empty());
}

TEST(LevelSharingTexts, AddressesBodyAndNumbers) {
  std::string base = ServerBase("levels.example", 9000);
  EXPECT_EQ(base, "http://levels.example:9000/p/test/");
  // A host with address characters in it, an empty host, and ports 0 and 70000 give way to the
  // defaults.
  EXPECT_EQ(ServerBase("evil/x?y", 0), "http://127.0.0.1:8080/p/test/");
  EXPECT_EQ(ServerBase("", 70000), "http://127.0.0.1:8080/p/test/");
  EXPECT_EQ(PageAddress(base, 0), base + "get.php?act=last&off=0");
  // The offset counts levels, not pages: 15 to a page, so page 2 starts at 30.
  EXPECT_EQ(PageAddress(base, 2), base + "get.php?act=last&off=30");
  EXPECT_EQ(LevelAddress(base, "57"), base + "get.php?act=data&id=57");
  EXPECT_EQ(PublishAddress(base), base + "pop.php");
  EXPECT_EQ(PublishBody("A & B", "me", "1.50", "AQ+/"), "name=A & B&aname=me&skill=1.50&data=AQ+/");
  const struct {
    const char* id;
    // Nine digits is the longest id accepted; -1 marks a refused id, since 0 is a valid number.
    int64_t number;
  } ids[] = {{"57", 57}, {"0", 0}, {"999999999", 999999999}, {"1000000000", -1}, {"-3", -1},
             {"1e12", -1}, {"inf", -1}, {"nan", -1}, {"", -1}, {"5.5", -1}};
  for (const auto& c : ids) EXPECT_EQ(LevelNumber(c.id), c.number) << c.id;
}

TEST(LevelSharingGame, StringParseMakesAList) {
  GameHarness game;
  ASSERT_TRUE(game.Start());
  static const gm::BuiltIn ds_list_size{"ds_list_size"};
  static const gm::BuiltIn ds_list_find_value{"ds_list_find_value"};
  static const gm::BuiltIn ds_list_destroy{"ds_list_destroy"};
  CInstance* none = nullptr;
  // The last argument 0 keeps empty pieces, so index 1 holds the empty text between the two
  // separators.
  gm::Val list = gm::CallScript(ksc_Script_string_parse, none, none, {gm::Val("one~~two~"), gm::Val("~"), gm::Val(0)});
  ASSERT_EQ(ds_list_size(none, none, {list}).Real(), 3);
  EXPECT_EQ(ds_list_find_value(none, none, {list, 1}).Text(), "");
  EXPECT_EQ(ds_list_find_value(none, none, {list, 2}).Text(), "two");
  // A ds_list lives until it is destroyed explicitly, so the test frees each list a script
  // returns.
  ds_list_destroy(none, none, {list});
  gm::Val numbers = gm::CallScript(ksc_Script_ListParse, none, none, {gm::Val("4|5.5|tail")});
  ASSERT_EQ(ds_list_size(none, none, {numbers}).Real(), 3);
  EXPECT_FALSE(ds_list_find_value(none, none, {numbers, 1}).IsString());
  EXPECT_EQ(ds_list_find_value(none, none, {numbers, 1}).Real(), 5.5);
  EXPECT_EQ(ds_list_find_value(none, none, {numbers, 2}).Text(), "tail");
  // Write ends every item with the separator, the last one too, and gives the fraction two
  // decimals, so the text differs from the one parsed.
  EXPECT_EQ(gm::CallScript(ksc_Script_Write, none, none, {numbers}).Text(), "4|5.50|tail|");
  ds_list_destroy(none, none, {numbers});
}

}  // namespace
