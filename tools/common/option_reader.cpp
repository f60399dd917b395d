/*
 * Reads a command line one argument at a time. NextArgument moves along the stored arguments and
 * splits each one that starts with "--" at its first '=' into a name and an inline value.
 * TakeValue then hands out that inline value or takes the argument after it, so "--name VALUE" and
 * "--name=VALUE" read alike. TakeNoValue refuses an inline value on a switch.
 */
#include "option_reader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

OptionReader ReaderOf(const std::vector<std::string> &typed) {
  OptionReader reader;
  // Drops the program's own name. A list of zero or one entries leaves no arguments to read.
  if (typed.size() > 1) reader.arguments.assign(typed.begin() + 1, typed.end());
  return reader;
}

OptionReader ReaderOf(int argc, const char *const *argv) {
  OptionReader reader;
  for (int i = 0; i < argc; ++i) reader.arguments.push_back(argv[i]);
  return reader;
}

bool NextArgument(OptionReader *reader) {
  if (reader->next >= reader->arguments.size()) return false;
  reader->argument = reader->arguments[reader->next++];
  reader->name.clear();
  reader->valueInline = false;
  reader->inlineValue.clear();
  if (IsOption(*reader)) {
    const size_t equals = reader->argument.find('=');
    reader->name = reader->argument.substr(0, equals);
    // Only the first '=' splits: "--out=a=b" gives the name "--out" and the value "a=b". "--x="
    // gives an empty value that still counts as given.
    reader->valueInline = equals != std::string::npos;
    if (reader->valueInline) reader->inlineValue = reader->argument.substr(equals + 1);
  }
  return true;
}

bool IsOption(const OptionReader &reader) {
  return reader.argument.size() >= 2 && reader.argument.compare(0, 2, "--") == 0;
}

bool TakeValue(OptionReader *reader, std::string *value, std::string *error) {
  if (reader->valueInline) {
    *value = reader->inlineValue;
    return true;
  }
  if (reader->next < reader->arguments.size()) {
    *value = reader->arguments[reader->next++];
    return true;
  }
  *error = reader->name + " needs a value";
  return false;
}

bool TakeNoValue(const OptionReader &reader, std::string *error) {
  if (!reader.valueInline) return true;
  *error = reader.name + " takes no value";
  return false;
}

bool ParseWholeNumber(const std::string &text, int64_t low, int64_t high, int base,
                      int64_t *value) {
  // strtoll would pass over leading blanks and a plus sign.
  if (text.empty() || !(std::isdigit(uint8_t(text[0])) || text[0] == '-')) return false;
  errno = 0;
  char *end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, base);
  // A leftover character ("12x" stops at 'x'), an overflow reported through errno, or a value
  // outside low..high refuses the text.
  if (errno || *end || parsed < low || parsed > high) return false;
  *value = int64_t(parsed);
  return true;
}
