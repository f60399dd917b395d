#pragma once
// The output path as the plug-in takes it. The plug-in interface passes it as
// text in the ANSI code page, as real hosts do; a path in another script
// cannot be said there, and a path with '?' for what the code page lacks
// names another file, so the host passes the short (8.3) name of the folder
// where that is ANSI text, and otherwise refuses.
#include <string>

// Converts `wide` to the ANSI code page; false when a character has no exact
// counterpart there (a best-fit or default character would change the name).
bool ToAnsiExactly(const std::wstring &wide, std::string *ansi);

// `fullPath` (UTF-16, full) as the plug-in can open it: itself when it is
// ANSI text, else its folder's short name and its file name when both are;
// false with a message naming the path (UTF-8) when neither is.
bool PluginOutputPath(const std::wstring &fullPath, std::string *ansi, std::string *error);
