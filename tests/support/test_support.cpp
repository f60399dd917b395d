/*
 * Implements the shared test helpers on Win32 calls. Registry helpers read or delete the vidc.ZVNR
 * value under the HKLM Drivers32 key. TempFolder makes per-process numbered folders. ChildProcess
 * starts a program and, when asked, funnels its stdout and stderr into one pipe that output()
 * drains without blocking and that wait() drains while it waits. Message boxes are found by the
 * dialog class "#32770" and their caption, and read through their Static children. The rest
 * converts text, runs programs into files and renders or recognises test frames.
 */
#include "test_support.h"

#include <cstdio>

#include "frame_formats.h"
#include "frame_image.h"
#include "time_scale.h"

namespace {
// The one key that registration removal, the lookup and the value read all open, each time with
// kCodecValue.
const char kDriversKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
const char kCodecValue[] = "vidc.ZVNR";
}  // namespace

// Does nothing when the key cannot be opened for writing; a missing value is left as it is.
void RemoveStaleCodecRegistration() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, kCodecValue);
    RegCloseKey(key);
  }
}

bool CodecRegistered() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  // Null buffers ask only whether the value exists, not what it holds.
  const bool found =
      RegQueryValueExA(key, kCodecValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  // Cuts at the last backslash; a path without one comes back whole.
  return folder.substr(0, folder.find_last_of('\\'));
}

TempFolder::TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // Shared by every TempFolder of the process. Together with the process id it gives distinct
  // names, e.g. zvtest-4120-1, then zvtest-4120-2. GetTempPathA's result already ends in a
  // backslash.
  static LONG counter;
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%szvtest-%lu-%ld", base, GetCurrentProcessId(),
                InterlockedIncrement(&counter));
  CreateDirectoryA(name, nullptr);
  path_ = name;
}

// Deletes only the plain files at the top level. RemoveDirectoryA removes the folder only when
// that leaves it empty.
TempFolder::~TempFolder() {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA(file(data.cFileName).c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(path_.c_str());
}

ChildProcess::ChildProcess(const std::string &commandLine, bool captureOutput)
    : ChildProcess(WideFromAnsi(commandLine), captureOutput) {}

ChildProcess::ChildProcess(const std::wstring &commandLine, bool captureOutput) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  HANDLE outputWrite = nullptr;
  if (captureOutput) {
    // The write end must be inheritable so the child gets it; the read end is then made
    // non-inheritable so the child holds no copy.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    CreatePipe(&outputRead_, &outputWrite, &inherit, 1 << 16);
    SetHandleInformation(outputRead_, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION info = {};
  std::wstring line = commandLine;
  // Handles are inherited only when output is captured.
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, captureOutput, 0, nullptr, nullptr,
                     &startup, &info)) {
    process_ = info.hProcess;
    CloseHandle(info.hThread);
  }
  // The child holds its own inherited copy, so the parent's copy of the write end is closed
  // whether or not the start succeeded.
  if (outputWrite) CloseHandle(outputWrite);
}

ChildProcess::~ChildProcess() {
  if (process_) {
    // Only a child that still runs is killed; one that ended keeps its exit code.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) kill();
    CloseHandle(process_);
  }
  if (outputRead_) CloseHandle(outputRead_);
}

// When capturing, the wait runs in 20 ms slices with a drain before each slice, plus a last drain
// after the end. The unsigned tick difference stays correct across a GetTickCount wrap.
bool ChildProcess::wait(DWORD milliseconds) {
  if (!process_) return false;
  if (outputRead_) {
    // Drain the pipe while waiting so that a chatty child never blocks on it.
    const DWORD start = GetTickCount();
    for (;;) {
      output();
      if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) break;
      if (GetTickCount() - start > milliseconds) return false;
    }
    output();
  } else if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
    return false;
  }
  GetExitCodeProcess(process_, &exitCode_);
  return true;
}

void ChildProcess::kill() {
  if (process_) {
    // Exit code 255, then up to 5 s for the termination to complete. exitCode_ is not updated
    // here.
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 5000);
  }
}

std::string ChildProcess::output() {
  if (outputRead_) {
    DWORD available = 0;
    // Reads only while the peek reports bytes, so a live child with nothing written never blocks
    // the caller. Returns everything gathered so far, not just the new part.
    while (PeekNamedPipe(outputRead_, nullptr, 0, nullptr, &available, nullptr) && available) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(outputRead_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      output_.append(buffer, got);
    }
  }
  return output_;
}

namespace {
// Called for each child window. Every Static control with text overwrites the previous one, so the
// last non-empty one wins. Returning TRUE continues the enumeration.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  char className[32];
  GetClassNameA(child, className, sizeof className);
  if (lstrcmpiA(className, "Static") == 0) {
    FoundBox *box = reinterpret_cast<FoundBox *>(param);
    char text[4096];
    const int n = GetWindowTextA(child, text, sizeof text);
    if (n > 0) box->text.assign(text, n);
    wchar_t wide[4096];
    const int w = GetWindowTextW(child, wide, sizeof wide / sizeof wide[0]);
    if (w > 0) box->wideText.assign(wide, w);
  }
  return TRUE;
}
}  // namespace

// Polls every 20 ms until the time is up; because the loop is do-while, a wait of 0 makes one
// look.
FoundBox WaitForMessageBox(const char *caption, DWORD milliseconds) {
  FoundBox box;
  const DWORD start = GetTickCount();
  do {
    box.window = FindWindowA("#32770", caption);
    if (box.window) {
      // The window exists a moment before its text is set: wait for the text.
      const DWORD found = GetTickCount();
      do {
        EnumChildWindows(box.window, CollectStaticText, LPARAM(&box));
        // Stops when text appeared or the window is gone (text may then be empty), else after a
        // scaled 5 s.
        if (!box.text.empty() || !IsWindow(box.window)) break;
        Sleep(10);
      } while (GetTickCount() - found < ScaledWait(5000));
      return box;
    }
    Sleep(20);
  } while (GetTickCount() - start < milliseconds);
  return box;
}

void PressOk(HWND box) {
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

std::wstring FromCodePage932(const std::string &bytes) {
  // The first call measures, the second converts. Invalid bytes make n zero, so the result is
  // empty.
  const int n =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(n), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), &text[0], n);
  return text;
}

std::string CodecRegistrationValue() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::string();
  // The zeroed buffer, with one byte kept out of the size, leaves a terminating zero even when the
  // stored value has none. The value type is not checked.
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  std::string result;
  if (RegQueryValueExA(key, kCodecValue, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) ==
      ERROR_SUCCESS)
    result = value;
  RegCloseKey(key);
  return result;
}

std::string UniqueObjectName(const char *prefix) {
  static LONG counter;
  char name[128];
  // Process id, tick count and counter together keep names apart across programs, runs and calls.
  std::snprintf(name, sizeof name, "%s-%lu-%lu-%ld", prefix, GetCurrentProcessId(), GetTickCount(),
                InterlockedIncrement(&counter));
  return name;
}

std::string ProgramCommand(const char *program) {
  // Quoted so that a folder with spaces stays one argument.
  return "\"" + ProgramFolder() + "\\" + program + "\"";
}

BITMAPINFOHEADER MakeFormat(uint32_t compression, int32_t width, int32_t height,
                            uint16_t bitCount) {
  return BitmapHeader(compression, bitCount, width, height);
}

NamedEvent::NamedEvent(const char *role)
    : name_(UniqueObjectName(role)), event_(CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}

NamedEvent::~NamedEvent() {
  if (event_) CloseHandle(event_);
}

bool RunProgram(const std::string &commandLine, DWORD milliseconds, DWORD *exitCode,
                std::string *output) {
  // If the wait times out, the ChildProcess destructor kills the program on return.
  ChildProcess program(commandLine, true);
  if (!program.started()) return false;
  const bool ended = program.wait(milliseconds);
  *output = program.output();
  *exitCode = program.exitCode();
  return ended;
}

bool RunProgramWide(const wchar_t *program, const std::wstring &arguments,
                    const std::wstring &output, const std::wstring &errors, DWORD milliseconds,
                    DWORD *exitCode) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
  // Equal paths share one handle, so both streams append to one file instead of two handles each
  // truncating it.
  const HANDLE err = errors == output ? out
                                      : CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                    &inherit, CREATE_ALWAYS, 0, nullptr);
  std::wstring line = L"\"" + WideFromAnsi(ProgramFolder()) + L"\\" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  bool ended = false;
  *exitCode = DWORD(-1);
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    ended = WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
    // After a kill it waits without bound, so the exit code read next is final (1 for a killed
    // program).
    if (!ended) TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (err != out && err != INVALID_HANDLE_VALUE) CloseHandle(err);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return ended;
}

std::wstring WideFromAnsi(const std::string &ansi) {
  // One ANSI byte gives at most one UTF-16 unit, so size + 1 always fits. The string is resized to
  // the count converted, which is 0 on failure.
  std::wstring wide(ansi.size() + 1, L'\0');
  wide.resize(size_t(
      MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), int(ansi.size()), &wide[0], int(wide.size()))));
  return wide;
}

std::string Utf8FromWide(const std::wstring &wide) {
  // Each UTF-16 unit becomes at most 3 UTF-8 bytes, and a surrogate pair 4 for two units, so 4 per
  // unit plus 1 always fits.
  std::string utf8(wide.size() * 4 + 1, '\0');
  utf8.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), &utf8[0],
                                         int(utf8.size()), nullptr, nullptr)));
  return utf8;
}

std::vector<uint8_t> FileBytesAt(const std::wstring &path) {
  std::vector<uint8_t> bytes;
  FILE *file = _wfopen(path.c_str(), L"rb");
  if (!file) return bytes;
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

// Checks each frame from 0 in turn, so with the default limit at most 1000 frames are tested.
int32_t FoundTestFrame(const TestProject &project, const uint8_t *image, int32_t searchLimit) {
  for (int32_t frame = 0; frame < searchLimit; ++frame)
    if (IsTestFrame(project, frame, image)) return frame;
  return -1;
}

std::vector<uint8_t> TestFrameAsRgb(const TestProject &project, int32_t frame, int bitCount) {
  std::vector<uint8_t> image(size_t(TestFrameBytes(project)));
  RenderTestFrame(project, frame, image.data());
  // A 24-bit result is the rendered image itself, rows padded to FrameRowSize.
  if (bitCount == 24) return image;
  if (bitCount != 32) return {};
  const size_t stride = size_t(FrameRowSize(project.width));
  // Zero-filled, so the fourth byte of each pixel stays 0. Rows are packed at width × 4 bytes,
  // e.g. 20 for width 5, and keep the rendered row order.
  std::vector<uint8_t> wide(size_t(project.width) * 4 * size_t(project.height), 0);
  for (size_t y = 0; y < size_t(project.height); ++y)
    for (size_t x = 0; x < size_t(project.width); ++x)
      for (size_t c = 0; c < 3; ++c)
        wide[(y * size_t(project.width) + x) * 4 + c] = image[y * stride + x * 3 + c];
  return wide;
}
