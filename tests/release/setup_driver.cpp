// Walks the setup program's (or the uninstaller's) pages as a user does: it
// starts the program, then, step by step, waits for a text on the page,
// clicks a button or radio button by its text or its identifier, types into
// the page's folder field and answers message boxes; at the end it reports
// the program's exit status.
//
//   setup_driver COMMAND_LINE STEP...
//
// A step:
//   see:TEXT         the current page shows TEXT (any control's text)
//   click:TEXT       clicks the enabled button or radio button whose text
//                    holds TEXT
//   press:ID         clicks the setup window's button ID (1 Next/Install/
//                    Finish/Close, 2 Cancel, 3 Back) once it is enabled
//   checked:TEXT     the button or radio button whose text holds TEXT is
//                    checked, and no other radio button on the page is
//   type:TEXT        sets the page's edit field to TEXT
//   dialog:TEXT      a dialog of the program other than a message box (the
//                    folder dialog of Browse) shows TEXT; it is cancelled
//   box:TEXT:ID      a message box shows, holding TEXT; clicks its button ID
//                    (1 OK, 6 Yes, 7 No). Any other box fails the step.
//   exit:STATUS      the program ends with STATUS
// TEXT may give alternatives, separated by "|" (the same text in each language).
// The window followed is the first top-level dialog titled with "Zelvanoor"
// of any process, as NSIS's uninstaller goes on in a copy of itself. Each
// step waits up to a minute. Exit status 0 when every step held, 1 otherwise.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Target {
  HWND main = nullptr;  // the program's wizard window
  DWORD process = 0;
};

std::wstring TextOf(HWND window) {
  wchar_t text[4096] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> TopLevelDialogs() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        if (IsWindowVisible(window) && ClassOf(window) == L"#32770")
          reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool Holds(const std::wstring &text, const std::wstring &alternatives) {
  size_t start = 0;
  while (true) {
    const size_t bar = alternatives.find(L'|', start);
    if (text.find(alternatives.substr(start, bar - start)) != std::wstring::npos) return true;
    if (bar == std::wstring::npos) return false;
    start = bar + 1;
  }
}

bool IsMessageBox(HWND window) {
  return GetDlgItem(window, 0xFFFF) != nullptr;
}

HWND FindMain() {
  for (HWND window : TopLevelDialogs())
    if (!IsMessageBox(window) && TextOf(window).find(L"Zelvanoor") != std::wstring::npos)
      return window;
  return nullptr;
}

// A dialog of the process besides its wizard window and its message boxes.
HWND FindDialog(DWORD process, HWND main) {
  for (HWND window : TopLevelDialogs()) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process && window != main && !IsMessageBox(window)) return window;
  }
  return nullptr;
}

HWND FindBox(DWORD process) {
  for (HWND window : TopLevelDialogs()) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process && IsMessageBox(window)) return window;
  }
  return nullptr;
}

// Every visible control's text on the current page, one to a line.
std::wstring PageText(HWND main) {
  std::wstring all;
  for (HWND child : Descendants(main))
    if (IsWindowVisible(child)) all += TextOf(child) + L"\n";
  return all;
}

std::string Utf8(const std::wstring &text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  return out;
}

// Polls `done` every 100 ms for a minute.
template <typename Check>
bool WaitFor(Check done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    Sleep(100);
  }
  return false;
}

bool Click(HWND button) {
  if (!button || !IsWindowEnabled(button)) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool Step(Target *target, const std::wstring &step, std::wstring *why) {
  const size_t colon = step.find(L':');
  const std::wstring verb = step.substr(0, colon);
  const std::wstring arg = colon == std::wstring::npos ? L"" : step.substr(colon + 1);
  if (verb == L"exit") {
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, target->process);
    DWORD status = DWORD(-1);
    if (process && WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process, &status);
    if (process) CloseHandle(process);
    *why = L"exit status " + std::to_wstring(long(status));
    return status == DWORD(_wtol(arg.c_str()));
  }
  if (!target->main || !IsWindow(target->main)) {
    if (!WaitFor([&] { return (target->main = FindMain()) != nullptr; })) {
      *why = L"no Zelvanoor window";
      return false;
    }
    GetWindowThreadProcessId(target->main, &target->process);
  }
  if (verb == L"box") {
    const size_t last = arg.rfind(L':');
    const std::wstring text = arg.substr(0, last);
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindBox(target->process)) != nullptr; })) {
      *why = L"no message box came; the page shows:\n" + PageText(target->main);
      return false;
    }
    const std::wstring said = TextOf(GetDlgItem(box, 0xFFFF));
    *why = L"the box says: " + said;
    if (!Holds(said, text)) return false;
    return Click(GetDlgItem(box, _wtoi(arg.substr(last + 1).c_str()))) &&
           WaitFor([&] { return !IsWindow(box); });
  }
  if (verb == L"dialog") {
    HWND dialog = nullptr;
    const bool seen = WaitFor([&] {
      dialog = FindDialog(target->process, target->main);
      return dialog && Holds(PageText(dialog), arg);
    });
    *why = dialog ? L"the dialog shows:\n" + PageText(dialog) : L"no dialog came";
    if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return seen && WaitFor([&] { return !IsWindow(dialog); });
  }
  // Page steps wait until no message box covers the page.
  if (FindBox(target->process)) {
    *why = L"a message box is open: " + TextOf(GetDlgItem(FindBox(target->process), 0xFFFF));
    return false;
  }
  if (verb == L"see") {
    const bool seen = WaitFor([&] { return Holds(PageText(target->main), arg); });
    if (!seen) *why = L"the page shows:\n" + PageText(target->main);
    return seen;
  }
  if (verb == L"press") {
    HWND button = GetDlgItem(target->main, _wtoi(arg.c_str()));
    const bool ready = WaitFor([&] { return button && IsWindowEnabled(button); });
    if (!ready) *why = L"the button is not there or stays disabled";
    return ready && Click(button);
  }
  if (verb == L"checked") {
    bool right = false;
    for (HWND child : Descendants(target->main)) {
      if (!IsWindowVisible(child) || ClassOf(child) != L"Button") continue;
      const bool checked = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
      const bool named = TextOf(child).find(arg) != std::wstring::npos;
      if (named) right = checked;
      const LONG style = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
      if (!named && checked && (style == BS_RADIOBUTTON || style == BS_AUTORADIOBUTTON)) {
        *why = L"also checked: " + TextOf(child);
        return false;
      }
    }
    if (!right) *why = L"not checked; the page shows:\n" + PageText(target->main);
    return right;
  }
  if (verb == L"type") {
    HWND field = nullptr;
    WaitFor([&] {
      for (HWND child : Descendants(target->main))
        if (IsWindowVisible(child) && ClassOf(child) == L"Edit") field = child;
      return field != nullptr;
    });
    if (field) SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
    *why = field ? L"" : L"no field on the page:\n" + PageText(target->main);
    return field && TextOf(field) == arg;
  }
  for (HWND child : Descendants(target->main)) {
    if (!IsWindowVisible(child)) continue;
    if (verb == L"click" && ClassOf(child) == L"Button" &&
        TextOf(child).find(arg) != std::wstring::npos) {
      if (!IsWindowEnabled(child)) {
        *why = L"disabled: " + TextOf(child);
        return false;
      }
      return Click(child);
    }
  }
  *why = L"nothing to " + verb + L" on the page:\n" + PageText(target->main);
  return false;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count < 3) {
    std::fprintf(stderr, "usage: setup_driver COMMAND_LINE STEP...\n");
    return 1;
  }
  std::wstring command = args[1];
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    std::printf("setup_driver: cannot start %s (error %lu)\n", Utf8(command).c_str(),
                GetLastError());
    return 1;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  Target target;
  target.process = started.dwProcessId;
  for (int i = 2; i < count; ++i) {
    std::wstring why;
    const bool held = Step(&target, args[i], &why);
    std::printf("%s %s%s%s\n", held ? "ok  " : "FAIL", Utf8(args[i]).c_str(),
                why.empty() ? "" : ": ", Utf8(why).c_str());
    std::fflush(stdout);
    if (!held) {
      if (target.process) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, target.process);
        if (process) {
          TerminateProcess(process, 99);
          CloseHandle(process);
        }
      }
      return 1;
    }
  }
  return 0;
}
