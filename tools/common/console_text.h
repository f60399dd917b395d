#pragma once
// Text in and out in Unicode, whatever the ANSI code page: the tools keep
// every string as UTF-8, widen it for the system's file calls, and write it
// to a console as UTF-16 (WriteConsoleW), elsewhere as UTF-8 bytes.
#include <cstdio>
#include <string>
#include <vector>

std::wstring Widen(const std::string &utf8);
std::string Narrow(const std::wstring &wide);

// Text in the ANSI code page (as a plug-in's texts are) in UTF-8.
std::string FromAnsiCodePage(const char *ansi);

// The program's arguments as the user typed them, in UTF-8 (the first is
// the program's own name).
std::vector<std::string> CommandLineArguments();

// Whether `stream` (stdout or stderr) is a console window.
bool IsConsole(FILE *stream);

// Writes `utf8` to stdout or stderr, in order with what printf wrote before.
void WriteText(FILE *stream, const std::string &utf8);
