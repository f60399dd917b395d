#pragma once
// zvclient's command line: the AVI, the frames, the output format and what is
// done with each frame.
#include <windows.h>

#include <string>
#include <vector>

#include "frame_decoder.h"
#include "output_format.h"

struct ClientOptions {
  std::string aviPath;
  std::string frames = "all";
  std::string bmpFolder;
  std::string rawFile;
  std::string sheetFile;
  const OutputFormat *format = &Format(FormatId::kRgb24);
  std::string waitEvent;
  std::string doneEvent;
  DWORD waitSeconds = 60;
  bool verify = false;
  bool help = false;
  DecodePath path = DecodePath::GetFrame;
};

// From the arguments as CommandLineArguments gives them (the program's name
// first); false with what is wrong, naming the argument.
bool ParseClientOptions(const std::vector<std::string> &args, ClientOptions *options,
                        std::string *error);

// Whether every frame of the list must be decoded; else the contact sheet's
// frames alone are.
bool EveryFrameNeeded(const ClientOptions &options);

// The text of --help.
extern const char kClientHelp[];
