/*
 * Shows the serving window on a thread of its own while a run serves. StartServingWindow fills the
 * ServingWindow, registers the class and starts the thread beside a manual-reset event, ended; the
 * thread creates the window and pumps messages until that event is set. Every 500 ms the timer
 * reads the tally and rewrites the lines that changed. The Stop button sets stopPressed, which the
 * serving loop polls through StopPressed. EndServingWindow sets the event, joins the thread and
 * unregisters the class, so the tally must stay alive until it returns.
 */
#include "serving_window.h"

#include <algorithm>

#include "messages.h"
#include "serving_view.h"
#include "warning_texts.h"

namespace {

constexpr wchar_t kClassName[] = L"ZelvanoorServingWindow";
constexpr wchar_t kSettingName[] = L"ZELVANOOR_WINDOW";
constexpr UINT_PTR kRefreshTimer = 1;
// Often enough for the time since the last request to move second by second.
constexpr UINT kRefreshMs = 500;
constexpr int kStopId = 100;
// The five status lines, in the order both Refresh and CreateServingWindow use.
constexpr int kLineCount = 5;

// The thread's own: the window's controls and what it measured.
struct WindowState {
  // Lives on the window thread's stack in RunWindow and reaches WindowProc through GWLP_USERDATA;
  // ownFont marks a font made here, which must be deleted, unlike a stock one.
  ServingWindow *window = nullptr;
  ServingWatch watch;
  HWND lines[kLineCount] = {};
  HWND stop = nullptr;
  HFONT font = nullptr;
  bool ownFont = false;
};

bool SettingWantsWindow() {
  wchar_t value[16];
  // GetEnvironmentVariableW returns the length without the terminator when the value fits, and the
  // size it needs, terminator included, when it does not: 16 or more means the value was not read.
  const DWORD n = GetEnvironmentVariableW(kSettingName, value, DWORD(sizeof value / sizeof *value));
  // Unset, empty or too long for the buffer: no "0".
  const bool read = n > 0 && n < sizeof value / sizeof *value;
  return ServingWindowWanted(read ? value : nullptr);
}

// The module holding this code, found from one of its own addresses, without changing its
// reference count.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// Only changed lines are rewritten, sparing a redraw each half second; text past the 511
// characters read back always differs and is set every time.
void SetTextIfChanged(HWND control, const std::wstring &text) {
  wchar_t shown[512];
  const int n = GetWindowTextW(control, shown, int(sizeof shown / sizeof *shown));
  if (text.compare(0, std::wstring::npos, shown, size_t(n)) != 0)
    SetWindowTextW(control, text.c_str());
}

// Relaxed loads suffice: the counts are only shown, and may come from slightly different moments.
ServingLines CurrentLines(WindowState *state) {
  const ServingWindow &window = *state->window;
  const uint32_t now = GetTickCount();
  WatchTally(&state->watch, now, window.tally->requests.load(std::memory_order_relaxed));
  const ServingFigures figures =
      FiguresOf(state->watch, now, window.tally->framesServed.load(std::memory_order_relaxed),
                window.tally->highestFrame.load(std::memory_order_relaxed), window.frameCount);
  return ServingWindowLines(window.aviName, figures, window.language);
}

void Refresh(WindowState *state) {
  const ServingLines lines = CurrentLines(state);
  const std::wstring *texts[kLineCount] = {&lines.avi, &lines.served, &lines.rate, &lines.highest,
                                           &lines.lastRequest};
  for (int i = 0; i < kLineCount; ++i) SetTextIfChanged(state->lines[i], *texts[i]);
}

// State is null until CreateServingWindow stores it, so earlier messages get default handling.
// Stop disables its button, so it acts once.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *state = reinterpret_cast<WindowState *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      if (state && wParam == kRefreshTimer) Refresh(state);
      return 0;
    case WM_COMMAND:
      if (state && LOWORD(wParam) == kStopId && HIWORD(wParam) == BN_CLICKED) {
        state->window->stopPressed.store(true);
        EnableWindow(state->stop, FALSE);
      }
      return 0;
    case WM_CLOSE:
      // The window goes with the run; stopping is the button's.
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The system's message font, else the stock GUI font, which *own marks as not to be deleted.
HFONT MessageFont(bool *own) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  *own = font != nullptr;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SIZE TextSize(HDC dc, const std::wstring &text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

HWND Control(HWND parent, const wchar_t *type, DWORD style, int id, RECT box, HFONT font,
             const std::wstring &text) {
  HWND control = CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, box.left,
                                 box.top, box.right - box.left, box.bottom - box.top, parent,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), ThisModule(), nullptr);
  if (control) SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
  return control;
}

// The lines as they read at the start, each wide enough for long figures,
// with the button below them on the right; the window in the work area's
// lower right corner, away from the host's middle.
HWND CreateServingWindow(WindowState *state) {
  // Measured with the opening figures, each padded with digits so that later, longer figures still
  // fit; the file name, which does not change, is not padded.
  const ServingLines lines = CurrentLines(state);
  state->font = MessageFont(&state->ownFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ before = SelectObject(dc, state->font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  const std::wstring widest[] = {lines.avi, lines.served + L"0000000", lines.rate + L"0000",
                                 lines.highest + L"00000000000", lines.lastRequest + L"000000"};
  int width = 0;
  for (const std::wstring &text : widest) width = std::max(width, int(TextSize(dc, text).cx));
  const SIZE stopText = TextSize(dc, lines.stop);
  SelectObject(dc, before);
  ReleaseDC(nullptr, dc);

  // With an average character width of 7, the margin is 14 and the lines' width is held between
  // 280 and 560 pixels; longer lines end in an ellipsis.
  const int unit = std::max(int(metrics.tmAveCharWidth), 4);
  const int margin = unit * 2;
  const int lineHeight = int(metrics.tmHeight + metrics.tmExternalLeading) + unit / 2;
  width = std::min(std::max(width, unit * 40), unit * 80);
  const int buttonWidth = int(stopText.cx) + unit * 4;
  const int buttonHeight = lineHeight + unit * 2;
  const int clientWidth = width + 2 * margin;
  const int clientHeight = margin + kLineCount * lineHeight + margin + buttonHeight + margin;

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  RECT work = {0, 0, 800, 600};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  // Lower right of the work area, clamped to its left and top when the window is larger than it.
  HWND hwnd = CreateWindowExW(0, kClassName, lines.caption.c_str(), style,
                              std::max(work.left, work.right - frameWidth - margin),
                              std::max(work.top, work.bottom - frameHeight - margin), frameWidth,
                              frameHeight, nullptr, nullptr, ThisModule(), nullptr);
  if (!hwnd) return nullptr;
  // WM_TIMER cannot come before this, as the timer starts only below.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  const std::wstring *texts[kLineCount] = {&lines.avi, &lines.served, &lines.rate, &lines.highest,
                                           &lines.lastRequest};
  for (int i = 0; i < kLineCount; ++i) {
    const RECT box = {margin, margin + i * lineHeight, margin + width,
                      margin + (i + 1) * lineHeight};
    state->lines[i] = Control(hwnd, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, box,
                              state->font, *texts[i]);
  }
  const int buttonTop = margin + kLineCount * lineHeight + margin;
  const RECT button = {clientWidth - margin - buttonWidth, buttonTop, clientWidth - margin,
                       buttonTop + buttonHeight};
  state->stop = Control(hwnd, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kStopId, button, state->font,
                        lines.stop);
  SetTimer(hwnd, kRefreshTimer, kRefreshMs, nullptr);
  // The host keeps the focus: the user works on in the host or the encoder.
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

// A window that cannot be made still leaves the thread waiting for ended, so EndServingWindow ends
// it the same way.
void RunWindow(ServingWindow *window) {
  WindowState state;
  state.window = window;
  StartWatch(&state.watch, GetTickCount(), window->tally->requests.load(std::memory_order_relaxed));
  HWND hwnd = CreateServingWindow(&state);
  if (!hwnd) {
    WaitForSingleObject(window->ended, INFINITE);
  } else {
    for (;;) {
      const DWORD woke = MsgWaitForMultipleObjects(1, &window->ended, FALSE, INFINITE, QS_ALLINPUT);
      if (woke != WAIT_OBJECT_0 + 1) break;  // the run ended, or the wait failed
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Gives the button its keyboard handling, such as Space and Tab.
        if (IsDialogMessageW(hwnd, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    KillTimer(hwnd, kRefreshTimer);
    DestroyWindow(hwnd);
  }
  // Only after DestroyWindow, since the controls drew with it.
  if (state.ownFont) DeleteObject(state.font);
}

DWORD WINAPI WindowThread(LPVOID param) {
  RunWindow(static_cast<ServingWindow *>(param));
  return 0;
}

// A class already registered under the name is used as it is.
bool RegisterWindowClass() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // No close box: the window goes with the run.
  windowClass.style = CS_NOCLOSE;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = ThisModule();
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// The fields are written before CreateThread, so the thread sees them set. With the setting off or
// no tally, no thread starts; where the event or thread cannot be made, what was made is undone
// and the run serves without a window.
void StartServingWindow(ServingWindow *window, const std::wstring &aviPath, int32_t frameCount,
                        const ServingTally *tally) {
  if (!SettingWantsWindow() || !tally) return;
  window->aviName = FileNameOf(aviPath);
  window->frameCount = frameCount;
  window->tally = tally;
  window->language = LanguageOfInterface(warningCalls.uiLanguage());
  window->stopPressed.store(false);
  if (!RegisterWindowClass()) return;
  // Manual reset: once set it stays set, so the thread sees it whether it waits before or after
  // SetEvent.
  window->ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (window->ended) window->thread = CreateThread(nullptr, 0, WindowThread, window, 0, nullptr);
  if (window->thread) return;
  if (window->ended) CloseHandle(window->ended);
  window->ended = nullptr;
  UnregisterClassW(kClassName, ThisModule());
}

bool StopPressed(const ServingWindow &window) {
  return window.stopPressed.load();
}

// The thread is joined before the class is unregistered and the event it waits on is closed; a
// second call finds nothing to end.
void EndServingWindow(ServingWindow *window) {
  if (window->thread) {
    SetEvent(window->ended);
    WaitForSingleObject(window->thread, INFINITE);
    CloseHandle(window->thread);
    window->thread = nullptr;
    // Its windows are gone with its thread: the class can go, so that the
    // module may be unloaded after the run.
    UnregisterClassW(kClassName, ThisModule());
  }
  if (window->ended) CloseHandle(window->ended);
  window->ended = nullptr;
}
