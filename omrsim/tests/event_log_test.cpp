/*
 * Checks that a counting, a quiet and a verbose EventLog all count every violation, while each
 * builds a report text only where it keeps or traces it.
 */
#include "event_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace omrsim {
namespace {

// A report's text is made only where it goes somewhere; every violation is counted either way.
TEST(EventLog, MakesTextsOnlyWhereTheyAreKept) {
  struct Case {
    const char* name;
    EventLog log;
    bool keeps_violations;
    bool traces;
  };
  std::vector<std::string> seen;
  Case cases[] = {
      {"counting", EventLog::Counting(), false, false},
      {"quiet", EventLog(), true, false},
      {"verbose", EventLog(true, [&](const std::string& s) { seen.push_back(s); }), true, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    int made = 0;
    c.log.Violation([&] { return ++made, std::string("frame 3/2"); });
    c.log.Violation("plain text");
    c.log.Note([&] { return ++made, std::string("a note"); });
    EXPECT_EQ(c.log.violations(), 2u);
    // Only the two lambdas increase made. The counting log makes neither text, the quiet log makes
    // only the violation's, and the verbose log makes both.
    EXPECT_EQ(made, int{c.keeps_violations} + int{c.traces});
    // Only a log that keeps violations remembers the latest text, here the plain one.
    EXPECT_EQ(c.log.last_violation(), c.keeps_violations ? "plain text" : "");
    const std::vector<std::string> traced = {"violation: frame 3/2", "violation: plain text", "a note"};
    // Traced violations carry the prefix "violation: "; notes are traced as they are.
    EXPECT_EQ(seen, c.traces ? traced : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace omrsim
