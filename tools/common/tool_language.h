#pragma once
// The language of the few lines a tool must never let a user miss: Japanese
// for a user whose Windows speaks Japanese, else English. The rest of a
// tool's output stays English, as scripts and the guide quote it.
#include <windows.h>

enum class ToolLanguage { kEnglish, kJapanese };

// For a user interface language as GetUserDefaultUILanguage gives it.
ToolLanguage ToolLanguageOf(LANGID uiLanguage);

// The user's, asked of Windows.
ToolLanguage UserToolLanguage();

// The word that opens the last line after frames stopped short, in UTF-8:
// "INCOMPLETE:" or 「【未完了】」.
const char *IncompleteWord(ToolLanguage language);
