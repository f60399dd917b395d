#pragma once
// How fast the serving run hands out frames to one client that does nothing
// else with them: the part of zvpipe's time that the exchange takes.
#include <string>

// Fetches the reference AVI's frames `rounds` times over, one after another,
// and prints the frames per second; the process exit code.
int PrintFetchSpeed(const std::string &aviPath, int rounds);
