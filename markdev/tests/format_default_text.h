// The host's default card-format text: 31 statements, each in double quotes,
// CR LF line ends, as the workbench saves it.
#pragma once

#include <string>

namespace markdev::test {

inline std::string defaultCardFormatText() {
  std::string text;
  auto add = [&text](const std::string& statement) { text += "\"" + statement + "\"\r\n"; };
  add("B/");
  add("G 03 02 02 05/");
  add("L 051 23 40/");
  add("M 001 03 21/");
  add("M 039 03 21/");
  add("D 01 0123456789/");
  add("D 02 ABCD/");
  add("F 050 13 L S 01 09 D/");
  add("F 050 01 L S 01 01 D/");
  add("F 012 05 L S 01 03 D/");
  for (const char* row : {"036", "030", "024"})
    for (const char* column : {"23", "17", "11", "05"}) add(std::string("F ") + row + " " + column + " L M 02 05 D/");
  for (const char* row : {"018", "012", "006"})
    for (const char* column : {"23", "17", "11"}) add(std::string("F ") + row + " " + column + " L M 02 05 D/");
  return text;
}

}  // namespace markdev::test
