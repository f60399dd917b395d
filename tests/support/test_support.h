#pragma once
// Helpers shared by the test programs: temporary folders, child processes,
// message boxes and the codec registration, all through the platform's calls.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_frames.h"

// Deletes a leftover vidc.ZVNR registration of the prefix, if any.
void RemoveStaleCodecRegistration();

// True when the prefix's driver registry holds vidc.ZVNR.
bool CodecRegistered();

// The folder of the running test program (where the build puts every binary).
std::string ProgramFolder();

// A fresh folder under the temporary directory, removed with its files on
// destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// A child process started from a command line; killed on destruction if it
// still runs.
class ChildProcess {
 public:
  // `commandLine` in the ANSI code page.
  explicit ChildProcess(const std::string &commandLine, bool captureOutput = false);
  // `commandLine` in UTF-16, as Explorer or a Unicode console passes it.
  explicit ChildProcess(const std::wstring &commandLine, bool captureOutput = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  bool started() const { return process_ != nullptr; }
  // Waits for the end; returns false on time-out. exitCode() is valid after true.
  bool wait(DWORD milliseconds);
  DWORD exitCode() const { return exitCode_; }
  void kill();
  HANDLE handle() const { return process_; }
  // Everything the child wrote to stdout and stderr so far (captureOutput only).
  std::string output();

 private:
  HANDLE process_ = nullptr;
  HANDLE outputRead_ = nullptr;
  DWORD exitCode_ = STILL_ACTIVE;
  std::string output_;
};

// A top-level window with this caption, text of its static control and its
// dismissal: how a test sees and answers a message box.
struct FoundBox {
  HWND window = nullptr;
  std::string text;       // as the box shows it, in the ANSI code page
  std::wstring wideText;  // as the box shows it, whatever the code page
};
FoundBox WaitForMessageBox(const char *caption, DWORD milliseconds);
void PressOk(HWND box);

// A 40-byte bitmap header without colour table, as formats are passed to a codec.
BITMAPINFOHEADER MakeFormat(uint32_t compression, int32_t width, int32_t height,
                            uint16_t bitCount = 24);

// Converts code page 932 bytes to UTF-16 (to compare texts with Japanese literals).
std::wstring FromCodePage932(const std::string &bytes);

// The file name registered under vidc.ZVNR in the prefix's driver registry;
// empty when there is none.
std::string CodecRegistrationValue();

// A name for a kernel object that no other test program or run uses.
std::string UniqueObjectName(const char *prefix);

// Quotes a program in the test program's folder for a command line.
std::string ProgramCommand(const char *program);

// A manual-reset named event made by the test, so that the child opens the
// same one whenever it starts.
class NamedEvent {
 public:
  explicit NamedEvent(const char *role);
  ~NamedEvent();
  NamedEvent(const NamedEvent &) = delete;
  NamedEvent &operator=(const NamedEvent &) = delete;
  const std::string &name() const { return name_; }
  HANDLE handle() const { return event_; }
  void set() { SetEvent(event_); }
  bool isSet() const { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

 private:
  std::string name_;
  HANDLE event_;
};

// Runs a program of the build folder with arguments, capturing its output;
// false when it did not end within `milliseconds` (it is killed then).
bool RunProgram(const std::string &commandLine, DWORD milliseconds, DWORD *exitCode,
                std::string *output);

// Runs a program of the build folder with a command line in UTF-16, its
// standard output into the file `output` and its standard error into
// `errors` (the same file when they are equal); false when it did not end
// within `milliseconds` (it is killed then).
bool RunProgramWide(const wchar_t *program, const std::wstring &arguments,
                    const std::wstring &output, const std::wstring &errors, DWORD milliseconds,
                    DWORD *exitCode);

// Text in the ANSI code page (the tests' temporary paths) in UTF-16, and
// UTF-16 in UTF-8 (what the tools print away from a console).
std::wstring WideFromAnsi(const std::string &ansi);
std::string Utf8FromWide(const std::wstring &wide);

// The bytes of the file at `path`; empty when it cannot be read.
std::vector<uint8_t> FileBytesAt(const std::wstring &path);

// Which frame of `project` below `searchLimit` the image holds, for messages;
// -1 when none does.
int32_t FoundTestFrame(const TestProject &project, const uint8_t *image,
                       int32_t searchLimit = 1000);

// Frame `frame` of `project` as an RGB output of `bitCount` bits (24: the frame
// image itself; 32: B, G, R, 0 per pixel, bottom-up, no padding); empty for
// other depths.
std::vector<uint8_t> TestFrameAsRgb(const TestProject &project, int32_t frame, int bitCount);
