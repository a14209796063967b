#include "assistants/grant.hpp"

#include <gtest/gtest.h>

namespace plumo::assistants {
namespace {

TEST(Grant, CompactTextInFixedOrder) {
  EXPECT_EQ(grant_text({Mode::edit, "/home/me/Budget \"2026\"\\caf\xc3\xa9\n.csv", "17"}),
            "{\"mode\":\"edit\",\"file\":\"/home/me/Budget \\\"2026\\\"\\\\caf\xc3\xa9\\n.csv\","
            "\"generation\":\"17\"}");
  EXPECT_EQ(grant_text({Mode::summary, "/s/summary.json", "0"}),
            R"({"mode":"summary","file":"/s/summary.json","generation":"0"})");
}

TEST(Grant, ReadsOnlyTheThreeMembers) {
  struct Case {
    std::string text;
    bool grant;
  } cases[] = {
      {R"({"mode":"read","file":"/a.csv","generation":"1"})", true},
      {" \r\n\t{\"generation\":\"1\",\"file\":\"/a.csv\",\"mode\":\"read\"}\n ", true},
      {R"({"mode":{"edit":null},"file":"/a.csv","generation":"1"})", true},
      {R"(["read","/a.csv","1"])", true},
      {R"({"mode":"read","file":"/a.csv","generation":""})", true},
      {R"({"mode":"read","file":"/a.csv","generation":"1","extra":1})", false},
      {R"({"mode":"read","file":"/a.csv","mode":"read","generation":"1"})", false},
      {R"({"mode":"read","file":"/a.csv"})", false},
      {R"({"mode":"read","file":"/a.csv","generation":"1"} x)", false},
      {R"({"mode":"Read","file":"/a.csv","generation":"1"})", false},
      {R"({"mode":"read","file":"/a.csv","generation":1})", false},
      {R"({"mode":{"edit":1},"file":"/a.csv","generation":"1"})", false},
      {R"(["read","/a.csv"])", false},
      {"\xef\xbb\xbf{\"mode\":\"read\",\"file\":\"/a.csv\",\"generation\":\"1\"}", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_grant(c.text).has_value(), c.grant) << c.text;
  auto g = read_grant(R"({"mode":{"edit":null},"file":"/a.csv","generation":"12"})");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->mode, Mode::edit);
  EXPECT_EQ(g->file, "/a.csv");
  EXPECT_EQ(g->generation, "12");
  // A repeated member deeper down is the value's own business.
  EXPECT_EQ(read_grant(R"({"mode":{"edit":null,"edit":null},"file":"/a.csv","generation":"1"})")
                ->mode,
            Mode::edit);
}

TEST(Grant, GenerationIsNanosecondsSinceTheEpoch) {
  const std::string a = new_generation();
  ASSERT_GE(a.size(), 19u);  // after 2001
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(a[0], '0');
  EXPECT_EQ(read_grant(grant_text({Mode::read, "/x.csv", a}))->generation, a);
  using namespace std::chrono;
  const system_clock::time_point epoch;
  struct Case {
    system_clock::time_point when;
    const char* digits;
  } cases[] = {
      {epoch - nanoseconds(1), "0"},
      {epoch - hours(24 * 365), "0"},
      {epoch, "0"},
      {epoch + nanoseconds(7), "7"},
      {epoch + seconds(1) + nanoseconds(5), "1000000005"},
      // Near the clock's own end (the year 2262): still exact.
      {epoch + seconds(9223372036LL) + nanoseconds(854775807), "9223372036854775807"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(generation_at(c.when), c.digits) << c.when.time_since_epoch().count();
}

}  // namespace
}  // namespace plumo::assistants
