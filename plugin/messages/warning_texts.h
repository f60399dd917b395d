#pragma once
// The boxes' texts in the languages the product speaks, one per cause, with
// the warning's facts filled in. No platform call: the tests read every text
// in every language.
#include <cstdint>
#include <string>

#include "warning.h"

// The text of `warning` in `language`. systemReason is the system's own words
// for the warning's error codes (empty when it has none); only the AVI's text
// uses it.
std::wstring WarningText(const Warning &warning, Language language,
                         const std::wstring &systemReason);

// Japanese where the user's interface language is Japanese, English otherwise.
Language LanguageOfInterface(LANGID uiLanguage);

// `pattern` with %1 to %9 replaced by the arguments of that number; "%%" is a
// single percent sign, and a number without an argument stays as it is.
std::wstring FillIn(const std::wstring &pattern, const std::wstring *arguments, int count);

// `value` in decimal digits, the same in every runtime and language.
std::wstring Number(int64_t value);
