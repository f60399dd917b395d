// zvpipebench: the Windows side of the pipe benchmark, started by
// pipe_bench.py.
//   zvpipebench write FORMAT WIDTH HEIGHT COUNT   demo frames from memory to stdout
//   zvpipebench convert WIDTH HEIGHT ROUNDS       every format's conversion against RGB24's copy
//   zvpipebench fetch REFERENCE.avi ROUNDS         frames per second of the exchange alone
//   zvpipebench decode REFERENCE.avi ROUNDS [random]  the codec's frames per second in every format
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_text.h"
#include "convert_speed.h"
#include "decode_speed.h"
#include "fetch_speed.h"
#include "memory_writer.h"
#include "prepared_output.h"

namespace {

// Distinct frames the writer cycles through: enough that no frame stays in
// the cache from one write to the next.
constexpr int32_t kPreparedFrames = 8;

}  // namespace

int main(int argc, char **argv) {
  if (argc == 6 && std::strcmp(argv[1], "write") == 0) {
    PipeOptions options;
    if (!FormatOptions(argv[2], &options)) return 2;
    const PreparedOutput prepared =
        PrepareOutput(options, std::atoi(argv[3]), std::atoi(argv[4]), kPreparedFrames);
    return WriteFromMemory(prepared, std::atoi(argv[5]));
  }
  if (argc == 5 && std::strcmp(argv[1], "convert") == 0) {
    PrintConvertSpeed(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  // The reference AVI's path as typed, in UTF-8 as the pipe's reader takes it.
  const std::vector<std::string> typed = CommandLineArguments();
  if (argc == 4 && std::strcmp(argv[1], "fetch") == 0 && typed.size() == 4)
    return PrintFetchSpeed(typed[2], std::atoi(argv[3]));
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "decode") == 0 &&
      typed.size() == size_t(argc))
    return PrintDecodeSpeed(typed[2], std::atoi(argv[3]),
                            argc == 5 && std::strcmp(argv[4], "random") == 0);
  std::fputs(
      "usage: zvpipebench write raw|y4m420|y4m422|y4m444 WIDTH HEIGHT COUNT\n"
      "       zvpipebench convert WIDTH HEIGHT ROUNDS\n"
      "       zvpipebench fetch REFERENCE.avi ROUNDS\n"
      "       zvpipebench decode REFERENCE.avi ROUNDS [random]\n",
      stderr);
  return 2;
}
