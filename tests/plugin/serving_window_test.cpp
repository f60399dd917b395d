// The serving window as its user meets it: found by its caption while a run
// serves, its lines read, its Stop pressed; the run then ends as on the host's
// abort and its registration is gone. It comes without taking the focus, goes
// with its run, and does not come at all where the setting turns it off.
#include "serving_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "messages.h"
#include "plugin_module.h"
#include "serving_host.h"
#include "test_host.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr wchar_t kSetting[] = L"ZELVANOOR_WINDOW";

// The setting as the test wants it, and as it was afterwards.
class ScopedSetting {
 public:
  explicit ScopedSetting(const wchar_t *value) {
    wchar_t old[64];
    const DWORD n = GetEnvironmentVariableW(kSetting, old, 64);
    had_ = n > 0 && n < 64;
    if (had_) old_ = old;
    SetEnvironmentVariableW(kSetting, value);
  }
  ~ScopedSetting() { SetEnvironmentVariableW(kSetting, had_ ? old_.c_str() : nullptr); }
  ScopedSetting(const ScopedSetting &) = delete;
  ScopedSetting &operator=(const ScopedSetting &) = delete;

 private:
  bool had_ = false;
  std::wstring old_;
};

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  // Through the window's own thread, as a screen reader asks.
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, LPARAM(text), SMTO_ABORTIFHUNG,
                           ScaledWait(5000), &length))
    return std::wstring();
  return std::wstring(text, size_t(length));
}

struct Control {
  HWND window;
  std::wstring type;
  std::wstring text;
};

BOOL CALLBACK CollectControl(HWND window, LPARAM param) {
  wchar_t type[64] = {};
  GetClassNameW(window, type, 64);
  reinterpret_cast<std::vector<Control> *>(param)->push_back({window, type, TextOf(window)});
  return TRUE;
}

std::vector<Control> ControlsOf(HWND window) {
  std::vector<Control> controls;
  EnumChildWindows(window, CollectControl, LPARAM(&controls));
  return controls;
}

// The window with this caption once it shows, waited for up to `ms`; null
// if none came.
HWND WaitForWindow(const std::wstring &caption, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(nullptr, caption.c_str());
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= ms) return nullptr;
    Sleep(20);
  }
}

// The lines of the window once every one of `wanted` shows among them, or
// as they are when `ms` has passed: the window reads its tally on a timer.
std::vector<std::wstring> WaitForLines(HWND window, const std::vector<std::wstring> &wanted,
                                       DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<std::wstring> lines;
    for (const Control &c : ControlsOf(window))
      if (lstrcmpiW(c.type.c_str(), L"Static") == 0) lines.push_back(c.text);
    size_t found = 0;
    for (const std::wstring &line : wanted)
      found += std::count(lines.begin(), lines.end(), line) > 0;
    if (found == wanted.size() || GetTickCount() - start >= ms) return lines;
    Sleep(50);
  }
}

// What a child printed, with the line ends of text mode turned into "\n".
std::string Printed(const std::string &text) {
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  return lines;
}

HWND ButtonOf(HWND window, const std::wstring &text) {
  for (const Control &c : ControlsOf(window))
    if (lstrcmpiW(c.type.c_str(), L"Button") == 0 && c.text == text) return c.window;
  return nullptr;
}

std::string Lines(const std::vector<std::wstring> &lines) {
  std::wstring all;
  for (const std::wstring &line : lines) all += line + L"\n";
  return Utf8FromWide(all);
}

bool HasPrefix(const std::wstring &text, const std::wstring &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A window of the test that stands for the host's: it has the focus when
// the run starts.
HWND HostStandIn() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PlainWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZelvanoorTestHostWindow";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 10, 10,
                                300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  return window;
}

TEST(ServingWindow, StopEndsTheRunAndRemovesItsRegistration) {
  RemoveStaleCodecRegistration();
  ScopedSetting on(L"1");
  HWND host = HostStandIn();
  const HWND before = GetForegroundWindow();
  TempFolder folder;
  HostProject project;
  project.avi = folder.file("served.avi");
  project.width = 64;
  project.height = 36;
  project.frames = 20;
  ServingHost serving(project);
  ASSERT_TRUE(serving.ready()) << serving.log();

  // The test's interface language is the host's: Japanese here.
  const HWND window = WaitForWindow(L"Zelvanoor: フレームサーブ中", ScaledWait(20000));
  ASSERT_TRUE(window) << serving.log();
  DWORD owner = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &owner);
  EXPECT_EQ(owner, GetProcessId(serving.handle()));
  EXPECT_EQ(before, host);
  EXPECT_EQ(GetForegroundWindow(), before) << "the window took the focus";
  // Not even within its own process: shown without activation.
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(thread, &gui));
  EXPECT_NE(gui.hwndActive, window);
  EXPECT_NE(gui.hwndFocus, ButtonOf(window, L"フレームサーブを停止"));

  // Frames 3 and 11 of 20: the frames up to 11 are 60 % of the project.
  ChildProcess client(ProgramCommand("exchange_peer.exe") + " demo-client 64 36 3,11", true);
  ASSERT_TRUE(client.wait(ScaledWait(120000)));
  EXPECT_EQ(Printed(client.output()), "frame 3: exact\nframe 11: exact\n");
  const std::vector<std::wstring> lines = WaitForLines(
      window, {L"提供したフレーム数: 2", L"要求された最大のフレーム: 11（全 20 フレーム中、60%）"},
      ScaledWait(10000));
  ASSERT_EQ(lines.size(), 5u) << Lines(lines);
  EXPECT_EQ(lines[0], L"参照 AVI: served.avi");
  EXPECT_EQ(lines[1], L"提供したフレーム数: 2");
  EXPECT_TRUE(HasPrefix(lines[2], L"1 秒あたりの要求数: ")) << Lines(lines);
  EXPECT_EQ(lines[3], L"要求された最大のフレーム: 11（全 20 フレーム中、60%）");
  EXPECT_TRUE(HasPrefix(lines[4], L"最後の要求: ")) << Lines(lines);
  EXPECT_TRUE(CodecRegistered());

  const HWND stop = ButtonOf(window, L"フレームサーブを停止");
  ASSERT_TRUE(stop) << Lines(lines);
  SendMessageW(stop, BM_CLICK, 0, 0);
  // The run ends by itself: the host's stop event is never set.
  ASSERT_EQ(WaitForSingleObject(serving.handle(), ScaledWait(30000)), DWORD(WAIT_OBJECT_0))
      << serving.log();
  EXPECT_TRUE(serving.stop());
  EXPECT_EQ(serving.exitCode(), 0u) << serving.log();
  EXPECT_NE(Printed(serving.log()).find("RunOutput returned 1\n"), std::string::npos)
      << serving.log();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(CodecRegistered());
  DestroyWindow(host);
}

HWND windowWhileServing;

// While serving: 0 until the window shows (at most 40 turns, ten seconds
// without requests), then the host's abort.
int32_t AbortOnceTheWindowShows(const TestHostLog &log, bool serving) {
  if (!serving) return 0;
  windowWhileServing = WaitForWindow(L"Zelvanoor: フレームサーブ中", 0);
  return windowWhileServing || log.abortCallsWhileServing >= 40 ? 1 : 0;
}

// The host's abort ends the run with its window: gone before RunOutput
// returns on the host's thread.
TEST(ServingWindow, GoesWithTheRunOnTheHostsAbort) {
  RemoveStaleCodecRegistration();
  ScopedSetting on(L"1");
  TempFolder folder;
  ScopedPlugin plugin(DeliveredPluginPath());
  ASSERT_TRUE(plugin.plugin.module);
  windowWhileServing = nullptr;
  OutputInfo info = TestHostInfo(32, 16, 5, kOutputHasVideo, folder.file("aborted.avi"),
                                 &AbortOnceTheWindowShows);
  EXPECT_EQ(plugin.table()->runOutput(&info), 1);
  ASSERT_TRUE(windowWhileServing) << "no window while the run served";
  EXPECT_FALSE(IsWindow(windowWhileServing));
  EXPECT_FALSE(CodecRegistered());
}

LANGID WINAPI EnglishInterface() {
  return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// The window's own course, in this process: off by the setting, else on
// its own thread, following the tally, and gone with its thread at the end.
TEST(ServingWindow, FollowsItsTallyAndGoesWithItsRun) {
  warningCalls.uiLanguage = EnglishInterface;
  {
    ScopedSetting off(L"0");
    ServingTally tally;
    ServingWindow window;
    StartServingWindow(&window, L"C:\\Videos\\off.avi", 10, &tally);
    EXPECT_EQ(window.thread, nullptr) << "the setting turns the window off";
    EndServingWindow(&window);
  }
  ScopedSetting on(L"1");
  ServingTally tally;
  ServingWindow window;
  StartServingWindow(&window, L"C:\\Videos\\動画.avi", 10, &tally);
  ASSERT_NE(window.thread, nullptr);
  const HWND shown = WaitForWindow(L"Zelvanoor: serving", ScaledWait(20000));
  ASSERT_TRUE(shown);
  EXPECT_EQ(GetWindowThreadProcessId(shown, nullptr), GetThreadId(window.thread));
  const std::vector<std::wstring> atStart = {
      L"Reference AVI: 動画.avi", L"Frames served: 0", L"Requests per second: 0.0",
      L"Highest frame asked: none yet (10 frames)", L"Last request: none yet"};
  std::vector<std::wstring> lines = WaitForLines(shown, atStart, ScaledWait(10000));
  EXPECT_EQ(lines, atStart);

  TallyRequest(&tally, 7, 10);
  TallyServed(&tally);
  TallyRequest(&tally, 12, 10);  // not one of the run's frames
  lines = WaitForLines(shown, {L"Frames served: 1", L"Highest frame asked: 7 of 10 frames (80%)"},
                       ScaledWait(10000));
  ASSERT_EQ(lines.size(), 5u) << Lines(lines);
  EXPECT_EQ(lines[1], L"Frames served: 1");
  EXPECT_EQ(lines[3], L"Highest frame asked: 7 of 10 frames (80%)");
  EXPECT_TRUE(HasPrefix(lines[4], L"Last request: ")) << Lines(lines);
  EXPECT_NE(lines[4], L"Last request: none yet");

  EXPECT_FALSE(StopPressed(window));
  const HWND stop = ButtonOf(shown, L"Stop serving");
  ASSERT_TRUE(stop);
  SendMessageW(stop, BM_CLICK, 0, 0);
  EXPECT_TRUE(StopPressed(window));

  const HANDLE thread = window.thread;
  HANDLE watched = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &watched, SYNCHRONIZE, FALSE,
                  0);
  EndServingWindow(&window);
  EXPECT_EQ(window.thread, nullptr);
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(WaitForSingleObject(watched, 0), DWORD(WAIT_OBJECT_0)) << "its thread outlived it";
  CloseHandle(watched);
  warningCalls = PlatformWarningCalls();
}

}  // namespace
