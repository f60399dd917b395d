/*
 * Carries out the live test in this process. RunLiveTest loads the plug-in, takes its output
 * table, starts a host session for a small demo project written to a temp AVI, and runs the
 * plug-in's output on a second thread. Once the ready event is signalled, the other bitness's
 * check may decode the served file in a child process. DecodeServedProject then decodes it here
 * through Video for Windows and compares each frame with the demo. The stop event ends the run,
 * and the module is freed only if the output thread finished.
 */
#include "live_test.h"

#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <string>

#include "console_text.h"
#include "demo_project.h"
#include "host_interface.h"
#include "host_options.h"
#include "host_session.h"
#include "plugin_path.h"

namespace {

// How long the short project may take to be written, and a run to end once
// told to stop.
constexpr DWORD kServeStartMs = 60000;
constexpr DWORD kRunEndMs = 30000;
// Limit on the other check's decode, after which that process is terminated.
constexpr DWORD kOtherCheckMs = 120000;

std::wstring TempAviPath() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  // The process ID keeps two checks running at once from sharing a file. GetTempPathW's result
  // already ends in a backslash.
  return std::wstring(folder) + L"zvcheck-" + std::to_wstring(GetCurrentProcessId()) + L".avi";
}

std::string EventName(const char *role) {
  // For example "ZelvanoorCheckStop-1234" for process 1234.
  return std::string("ZelvanoorCheck") + role + "-" + std::to_string(GetCurrentProcessId());
}

// The plug-in's output runs here, so the calling thread stays free to wait for the ready event or
// for this thread's end.
DWORD WINAPI RunOutputThread(LPVOID table) {
  static_cast<const OutputPluginTable *>(table)->runOutput(SessionOutputInfo());
  return 0;
}

int RunOtherCheck(const std::wstring &program, const std::wstring &avi) {
  std::wstring commandLine = L"\"" + program + L"\" --decode \"" + avi + L"\" --no-wait";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return -1;
  CloseHandle(process.hThread);
  DWORD status = DWORD(-1);
  // A child that runs past kOtherCheckMs is terminated, and status stays DWORD(-1), which is
  // returned as -1 just like a failed start.
  if (WaitForSingleObject(process.hProcess, kOtherCheckMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &status);
  else
    TerminateProcess(process.hProcess, DWORD(-1));
  CloseHandle(process.hProcess);
  return int(status);
}

}  // namespace

LiveResult DecodeServedProject(const std::wstring &avi) {
  LiveResult result;
  // A file that cannot be opened as a video stream, or whose frames nothing can decompress to
  // 24-bit RGB, keeps this outcome.
  result.outcome = LiveOutcome::kNoDecompressor;
  AVIFileInit();
  PAVISTREAM stream = nullptr;
  if (AVIStreamOpenFromFileW(&stream, avi.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) == 0) {
    result.frames = int(AVIStreamLength(stream));
    BITMAPINFOHEADER wanted = {};
    wanted.biSize = sizeof wanted;
    wanted.biWidth = kLiveWidth;
    wanted.biHeight = kLiveHeight;
    wanted.biPlanes = 1;
    wanted.biBitCount = 24;
    wanted.biCompression = BI_RGB;
    // Asks the system to decompress into 64x48 24-bit RGB. A null result means no installed
    // decompressor handles the stream's format.
    if (PGETFRAME getFrame = AVIStreamGetFrameOpen(stream, &wanted)) {
      for (int frame = 0; frame < result.frames; ++frame) {
        const auto *packed =
            static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
        if (packed && packed->biWidth == kLiveWidth && packed->biHeight == kLiveHeight &&
            packed->biBitCount == 24 &&
            IsDemoFrame(reinterpret_cast<const uint8_t *>(packed) + packed->biSize, frame,
                        kLiveWidth, kLiveHeight))
          ++result.framesRight;
      }
      AVIStreamGetFrameClose(getFrame);
      // Both the count and every frame must match. 10 of 10 gives kWorks, while 9 of 10, or 11
      // frames in the stream, gives kWrongFrames.
      result.outcome = result.frames == kLiveFrames && result.framesRight == result.frames
                           ? LiveOutcome::kWorks
                           : LiveOutcome::kWrongFrames;
    }
    AVIStreamRelease(stream);
  }
  AVIFileExit();
  return result;
}

LiveResult RunLiveTest(const std::wstring &pluginPath, const std::wstring &otherCheck) {
  LiveResult result;
  // A run of a few frames for the check: its serving window would only flash
  // on the user's screen.
  SetEnvironmentVariableW(L"ZELVANOOR_WINDOW", L"0");
  // The plug-in's boxes belong to the user; the system's own stay away.
  const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE plugin = LoadLibraryW(pluginPath.c_str());
  SetErrorMode(errorMode);
  if (!plugin) {
    result.outcome = LiveOutcome::kNotLoaded;
    result.systemError = GetLastError();
    return result;
  }
  typedef OutputPluginTable *(__cdecl * GetTableCall)(void);
  const auto getTable = reinterpret_cast<GetTableCall>(
      reinterpret_cast<void *>(GetProcAddress(plugin, "GetOutputPluginTable")));
  const OutputPluginTable *table = getTable ? getTable() : nullptr;
  // A DLL without the export, a null table, or a table without runOutput is not treated as an
  // output plug-in.
  if (!table || !table->runOutput) {
    FreeLibrary(plugin);
    result.outcome = LiveOutcome::kNoPluginTable;
    return result;
  }

  HostOptions options;
  options.quiet = true;
  options.width = kLiveWidth;
  options.height = kLiveHeight;
  options.frames = kLiveFrames;
  options.noAudio = true;
  options.stopEvent = EventName("Stop");
  options.readyEvent = EventName("Ready");
  const std::wstring avi = TempAviPath();
  SessionPath path;
  path.shown = Narrow(avi);
  std::string error;
  // A failure here leaves the result at its default, kDidNotServe.
  if (!PluginOutputPath(avi, &path.forPlugin, &error) || !StartSession(options, path, &error)) {
    FreeLibrary(plugin);
    return result;
  }
  // Manual-reset and unsignalled. They are created under the names put into options before
  // StartSession, so these are the named events the session was given.
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, Widen(options.readyEvent).c_str());
  const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, Widen(options.stopEvent).c_str());
  const HANDLE run =
      CreateThread(nullptr, 0, RunOutputThread, const_cast<OutputPluginTable *>(table), 0, nullptr);
  if (run && ready && stop) {
    const HANDLE waits[] = {ready, run};
    // Only index 0, ready, counts. If the run thread ends first or kServeStartMs passes, the
    // result stays kDidNotServe.
    if (WaitForMultipleObjects(2, waits, FALSE, kServeStartMs) == WAIT_OBJECT_0) {
      // The other check decodes while this process still serves, and before the local decode.
      const int otherStatus = otherCheck.empty() ? -1 : RunOtherCheck(otherCheck, avi);
      result = DecodeServedProject(avi);
      // Set after DecodeServedProject, which returns a new result whose otherStatus is -1.
      result.otherStatus = otherStatus;
    }
    SetEvent(stop);
  }
  // A run that does not end (a box of the plug-in's still open) keeps its
  // module: unloading it under the run would crash the check.
  const bool ended = run && WaitForSingleObject(run, kRunEndMs) == WAIT_OBJECT_0;
  if (run) CloseHandle(run);
  if (ready) CloseHandle(ready);
  if (stop) CloseHandle(stop);
  if (ended) FreeLibrary(plugin);
  DeleteFileW(avi.c_str());
  return result;
}
