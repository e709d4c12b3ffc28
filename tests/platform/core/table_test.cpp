// The tuning-table reader: every member required, unknown ones refused, and one line that names
// the file, the entry and the member of the first fault.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Table.h"

namespace gh::test {

// A list element. Its name does double duty, since a fault inside a part is reported with it: the
// second entry shows up as "parts[1] (B)" in the expected messages.
struct Part {
  std::string name;
  Vec3 at{0};
  int count = 0;
};
template <class V> void Fields(Part& r, V& v) {
  v("name", r.name);
  v("at", r.at, {-10, 10});
  v("count", r.count, {0, 5});
}
struct Look {
  Color tint{1};
  bool shiny = false;
};
// No range is given for tint, yet the cases below expect a component of 2 to be refused as outside
// 0 to 1: a colour's limits come with its type.
template <class V> void Fields(Look& r, V& v) {
  v("tint", r.tint);
  v("shiny", r.shiny);
}
struct Sample {
  float speed = 0;
  std::string kind;
  Look look;
  std::vector<Part> parts;
};
// Each call ties a JSON member to a field together with its own limit: a number range, a list of
// allowed words, or a least and greatest entry count. Look and Part are read through their own
// Fields.
template <class V> void Fields(Sample& r, V& v) {
  v("speed", r.speed, {0, 50});
  v("kind", r.kind, {"slow", "fast"});
  v("look", r.look);
  v("parts", r.parts, TableCount{1, 3});
  // A rule across two members has to wait until both are read. The ok() test keeps the first fault
  // as the one reported and stops the rule from judging values that were refused. With speed 7 and
  // kind "slow" both members pass alone, 7 being within 0 to 50, and only this line refuses the
  // table.
  if (v.ok() && r.kind == "slow" && r.speed > 5) v.Fail("speed", "a slow sample goes at most 5");
}

namespace {

// The bad cases find and replace exact pieces of this text, so a change of spacing or values here
// must be carried over to their from strings.
const char* kGood = R"({"speed": 0.58, "kind": "fast", "look": {"tint": [0.1, 0.2, 0.3], "shiny": true},
  "parts": [{"name": "A", "at": [1, 2, 3], "count": 2}, {"name": "B", "at": [-1.5, 0, 0.25], "count": 0}]})";

TEST(TableReader, ReadsEveryKindOfMemberAsCodeWouldWriteIt) {
  Sample s;
  std::string error;
  ASSERT_TRUE(ReadTableText("sample.json", kGood, s, &error)) << error;
  EXPECT_EQ(s.speed, 0.58f) << "the same float as the literal";
  EXPECT_EQ(s.kind, "fast");
  // The text gives three components; alpha is filled in as 1.
  EXPECT_EQ(s.look.tint, Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_TRUE(s.look.shiny);
  ASSERT_EQ(s.parts.size(), 2u);
  EXPECT_EQ(s.parts[1].name, "B");
  EXPECT_EQ(s.parts[1].at, Vec3(-1.5f, 0, 0.25f));
  EXPECT_EQ(s.parts[0].count, 2);
}

// Only the first match of from is replaced, so it must be long enough to hit the right place:
// "count": 0}] ends with the bracket to reach the last part.
struct BadCase {
  const char* what;
  std::string from, to;  // replaced in the good text
  const char* error;
};

// Each case makes one edit and compares the whole message. The list with two {} entries added has
// missing members as well, but the length is what gets reported, so the count is checked before
// the entries.
TEST(TableReader, TheFirstFaultNamesFileEntryAndMemberAndLeavesTheRecordAlone) {
  const std::vector<BadCase> cases = {
      {"not JSON", "{\"speed\"", "{speed", "sample.json: not valid JSON"},
      {"missing member", "\"speed\": 0.58, ", "", "sample.json: top level: member \"speed\": missing"},
      {"unknown member", "\"kind\": \"fast\",", "\"kind\": \"fast\", \"sped\": 1,",
       "sample.json: top level: member \"sped\": not a member of this table"},
      {"out of range", "0.58", "58", "sample.json: top level: member \"speed\": out of range 0 to 50"},
      {"text for a number", "0.58", "\"0.58\"", "sample.json: top level: member \"speed\": expected a number"},
      {"word not allowed", "\"fast\"", "\"quick\"", "sample.json: top level: member \"kind\": expected one of slow, fast"},
      {"nested member", "\"shiny\": true", "\"shiny\": 1", "sample.json: entry look: member \"shiny\": expected true or false"},
      {"colour out of 0..1", "[0.1, 0.2, 0.3]", "[0.1, 2, 0.3]", "sample.json: entry look: member \"tint\": [1]: out of range 0 to 1"},
      {"entry by name", "[-1.5, 0, 0.25]", "[-1.5, 0]", "sample.json: entry parts[1] (B): member \"at\": expected 3 numbers"},
      {"fraction for a whole number", "\"count\": 2", "\"count\": 2.5",
       "sample.json: entry parts[0] (A): member \"count\": expected a whole number"},
      {"list too long", "\"count\": 0}]", "\"count\": 0}, {}, {}]",
       "sample.json: top level: member \"parts\": expected 1 to 3 entries, found 4"},
      {"list element not an object", "\"count\": 0}]", "\"count\": 0}, 7]",
       "sample.json: top level: member \"parts\": [2]: expected an object"},
      {"rule across members", "0.58, \"kind\": \"fast\"", "7, \"kind\": \"slow\"", "sample.json: top level: member \"speed\": a slow sample goes at most 5"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kGood;
    const auto at = text.find(c.from);
    // Without a match, replace() would throw std::out_of_range instead of naming the case that no
    // longer fits the good text.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    Sample s;
    // Faults in look or parts turn up after kind has been read, so a reader that wrote straight
    // into s would leave "fast" here.
    s.kind = "untouched";
    std::string error;
    EXPECT_FALSE(ReadTableText("sample.json", text, s, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(s.kind, "untouched") << "nothing half read";
  }
  // "slow" at 0.58 is within the rule.
  std::string slow = kGood;
  slow.replace(slow.find("\"fast\""), 6, "\"slow\"");
  Sample s;
  EXPECT_TRUE(ReadTableText("sample.json", slow, s, nullptr));
}

TEST(TableReader, FilesComeFromTheTablesFolderAndOnlyRegularSmallOnes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "gatehold-tables-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string before = Tables::Dir();
  Tables::SetDir(dir.string());
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything loads it.
  std::ofstream(dir / "sample.json") << kGood;
  // One byte over the limit, the smallest size that must be refused.
  std::ofstream(dir / "huge.json") << std::string(Tables::kMaxBytes + 1, ' ');
  std::filesystem::create_directory(dir / "folder.json");

  Sample s;
  std::string error;
  EXPECT_TRUE(LoadTable("sample.json", s, &error)) << error;
  EXPECT_EQ(s.parts.size(), 2u);
  for (const char* name : {"missing.json", "huge.json", "folder.json"}) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_FALSE(LoadTable(name, s, &error));
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file's name.
    EXPECT_EQ(error.rfind(std::string(name) + ": ", 0), 0u) << error;
  }
  // The folder is static state shared with other tests, so the old one is put back.
  Tables::SetDir(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gh::test
