#pragma once
// The tools' command lines, read one argument at a time: an option is
// "--name VALUE" or "--name=VALUE" alike, and what a value may be is said
// the same way by every tool.
#include <cstdint>
#include <string>
#include <vector>

struct OptionReader {
  std::vector<std::string> arguments;  // UTF-8, after the program's own name
  size_t next = 0;                     // the argument NextArgument reads
  // The argument read last; for one that starts with "--", its name up to
  // the first '=' and what follows it.
  std::string argument;
  std::string name;
  bool valueInline = false;
  std::string inlineValue;
};

// `typed` as CommandLineArguments gives it, the program's name first.
OptionReader ReaderOf(const std::vector<std::string> &typed);
// The arguments after the program's name.
OptionReader ReaderOf(int argc, const char *const *argv);

// Reads the next argument; false when there is none left.
bool NextArgument(OptionReader *reader);

// Whether the argument read last is an option ("--" and a name).
bool IsOption(const OptionReader &reader);

// The value of the option read last: what follows its '=', else the next
// argument. False with "--name needs a value" when there is none.
bool TakeValue(OptionReader *reader, std::string *value, std::string *error);

// False with "--name takes no value" when a switch came with "=VALUE".
bool TakeNoValue(const OptionReader &reader, std::string *error);

// A whole number from `low` to `high`, written in decimal (or, with
// `base` 0, also as 0x hexadecimal or 0 octal), nothing before or after it.
bool ParseWholeNumber(const std::string &text, int64_t low, int64_t high, int base, int64_t *value);
