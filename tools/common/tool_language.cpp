/*
 * Japanese only when the primary language is Japanese, whatever the sublanguage. Every other
 * language gets English.
 */
#include "tool_language.h"

ToolLanguage ToolLanguageOf(LANGID uiLanguage) {
  return PRIMARYLANGID(uiLanguage) == LANG_JAPANESE ? ToolLanguage::kJapanese
                                                    : ToolLanguage::kEnglish;
}

ToolLanguage UserToolLanguage() {
  return ToolLanguageOf(GetUserDefaultUILanguage());
}

const char *IncompleteWord(ToolLanguage language) {
  return language == ToolLanguage::kJapanese ? u8"【未完了】" : "INCOMPLETE:";
}
