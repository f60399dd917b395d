// The message table of DriverProc, opening and closing, ICM_GETINFO and the
// About box, all through the driver's exported DriverProc.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec_fixture.h"
#include "test_support.h"

namespace {

// Never compared as a result itself: the loop swaps it for a live DefDriverProc answer, so no row
// can expect the literal value 0x7FFFFFFF.
constexpr LRESULT kDefault = 0x7FFFFFFF;  // "whatever DefDriverProc answers"

// One row of the table: a message and its two parameters sent to the same open instance, the
// answer expected, and a label printed when the check fails.
struct MessageCase {
  UINT message;
  LPARAM lParam1, lParam2;
  LRESULT expected;
  const char *name;
};

TEST(DriverProc, AnswersEveryMessageAsItsTableSays) {
  ASSERT_NE(LoadCodecDriverProc(), nullptr) << "Zelvanoor.vcm does not export DriverProc";
  // The rows run from DRV_ messages answered with fixed values, through low messages left to the
  // default handler, to ICM_ messages and raw numbers at or above DRV_USER, which the table
  // expects to get ICERR_UNSUPPORTED unless listed otherwise.
  const MessageCase cases[] = {
      {DRV_LOAD, 0, 0, 1, "DRV_LOAD"},
      {DRV_ENABLE, 0, 0, 1, "DRV_ENABLE"},
      {DRV_DISABLE, 0, 0, 1, "DRV_DISABLE"},
      {DRV_FREE, 0, 0, 1, "DRV_FREE"},
      {DRV_CONFIGURE, 0, 0, 1, "DRV_CONFIGURE"},
      {DRV_QUERYCONFIGURE, 0, 0, 0, "DRV_QUERYCONFIGURE"},
      {DRV_INSTALL, 0, 0, 1, "DRV_INSTALL"},
      {DRV_REMOVE, 0, 0, 1, "DRV_REMOVE"},
      {0, 0, 0, kDefault, "message 0"},
      {11, 0, 0, kDefault, "DRV_EXITSESSION"},
      {DRV_POWER, 0, 0, kDefault, "DRV_POWER"},
      {DRV_USER - 1, 7, 9, kDefault, "last message below DRV_USER"},
      {ICM_DECOMPRESS_END, 0, 0, ICERR_OK, "ICM_DECOMPRESS_END without BEGIN"},
      {ICM_GETSTATE, 0, 0, 0, "ICM_GETSTATE, null buffer"},
      {ICM_SETSTATE, 0, 0, 0, "ICM_SETSTATE"},
      {ICM_CONFIGURE, -1, ICMF_CONFIGURE_QUERY, ICERR_UNSUPPORTED, "ICM_CONFIGURE query"},
      {ICM_CONFIGURE, LPARAM(GetDesktopWindow()), 0, ICERR_UNSUPPORTED, "ICM_CONFIGURE window"},
      {ICM_ABOUT, -1, ICMF_ABOUT_QUERY, ICERR_OK, "ICM_ABOUT query"},
      {DRV_USER, 0, 0, ICERR_UNSUPPORTED, "DRV_USER"},
      {ICM_COMPRESS_QUERY, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS_QUERY"},
      {ICM_COMPRESS_GET_FORMAT, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS_GET_FORMAT"},
      {ICM_COMPRESS_GET_SIZE, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS_GET_SIZE"},
      {ICM_COMPRESS_BEGIN, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS_BEGIN"},
      {ICM_COMPRESS, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS"},
      {ICM_COMPRESS_END, 0, 0, ICERR_UNSUPPORTED, "ICM_COMPRESS_END"},
      {ICM_DECOMPRESS_GET_PALETTE, 0, 0, ICERR_UNSUPPORTED, "ICM_DECOMPRESS_GET_PALETTE"},
      {ICM_DECOMPRESSEX_QUERY, 0, 0, ICERR_UNSUPPORTED, "ICM_DECOMPRESSEX_QUERY"},
      {ICM_DRAW_BEGIN, 0, 0, ICERR_UNSUPPORTED, "ICM_DRAW_BEGIN"},
      {ICM_GETQUALITY, 0, 0, ICERR_UNSUPPORTED, "ICM_GETQUALITY"},
      {ICM_GETBUFFERSWANTED, 0, 0, ICERR_UNSUPPORTED, "ICM_GETBUFFERSWANTED"},
      {ICM_GETINFO + 1, 0, 0, ICERR_UNSUPPORTED, "0x5003"},
      {0x5005, 0, 0, ICERR_UNSUPPORTED, "0x5005"},
      {0x80000000u, 0, 0, ICERR_UNSUPPORTED, "0x80000000 (unsigned)"},
      {0xFFFFFFFFu, 0, 0, ICERR_UNSUPPORTED, "0xFFFFFFFF (unsigned)"},
  };
  // Every row goes to this one instance in table order, so ICM_DECOMPRESS_END without BEGIN is
  // checked on an instance that never began a decompression.
  DriverInstance instance;
  ASSERT_NE(instance.id(), 0u);
  for (const MessageCase &c : cases) {
    // DefDriverProc gets the instance id and the same message and parameters, so forwarding is
    // checked without fixing what the default handler returns.
    const LRESULT expected = c.expected == kDefault ? DefDriverProc(instance.id(), nullptr,
                                                                    c.message, c.lParam1, c.lParam2)
                                                    : c.expected;
    EXPECT_EQ(instance.send(c.message, c.lParam1, c.lParam2), expected) << c.name;
  }
}

TEST(DriverProc, ForwardsLowMessagesToDefDriverProcUnchanged) {
  // DRV_CONFIGURE's default would ask the user; here it must not. Message 12
  // under a foreign driver id shows that the id reaches DefDriverProc as given.
  const DRIVERPROC proc = LoadCodecDriverProc();
  ASSERT_NE(proc, nullptr);
  // Each message goes to both procedures with id 0x1234 and parameters 5 and 6; only equal results
  // are asked for, so the test holds whatever DefDriverProc returns.
  for (UINT message : {0u, 11u, 12u, 0x3FFFu})
    EXPECT_EQ(proc(0x1234, nullptr, message, 5, 6), DefDriverProc(0x1234, nullptr, message, 5, 6))
        << message;
}

// withRecord false sends DRV_OPEN with lParam2 0; otherwise type and mode fill an ICOPEN record,
// and opens says whether a nonzero id must come back.
struct OpenCase {
  const char *name;
  bool withRecord;
  uint32_t type;
  DWORD mode;
  bool opens;
};

TEST(DriverProc, OpensForVidcOnlyWhateverTheMode) {
  // Only the lower-case vidc type opens and the mode never matters; upper-case VIDC is refused, so
  // the table treats the type as an exact four-character code.
  const OpenCase cases[] = {
      {"no ICOPEN record", false, 0, 0, true},
      {"vidc, decompress", true, kFourCCVidc, ICMODE_DECOMPRESS, true},
      {"vidc, compress", true, kFourCCVidc, ICMODE_COMPRESS, true},
      {"vidc, query", true, kFourCCVidc, ICMODE_QUERY, true},
      {"vids", true, kFourCCVids, ICMODE_DECOMPRESS, false},
      {"VIDC in upper case", true, MakeFourCC('V', 'I', 'D', 'C'), ICMODE_DECOMPRESS, false},
  };
  const DRIVERPROC proc = LoadCodecDriverProc();
  ASSERT_NE(proc, nullptr);
  for (const OpenCase &c : cases) {
    ICOPEN open = {};
    open.dwSize = sizeof open;
    open.fccType = c.type;
    open.fccHandler = kFourCCZvnr;
    open.dwFlags = c.mode;
    // Preset to a marker so a refused open can be seen to leave it, and a successful one to set
    // ICERR_OK.
    open.dwError = 0x5A5A;
    // Sent with driver id 0 since no instance exists yet; the returned value is the id every later
    // message for this instance must carry.
    const LRESULT id = proc(0, nullptr, DRV_OPEN, 0, c.withRecord ? LPARAM(&open) : 0);
    if (!c.opens) {
      EXPECT_EQ(id, 0) << c.name;
      EXPECT_EQ(open.dwError, 0x5A5Au) << c.name << ": dwError must be left alone";
      continue;
    }
    // ASSERT ends the test here, since the calls below would otherwise go out with id 0.
    ASSERT_NE(id, 0) << c.name;
    if (c.withRecord) {
      EXPECT_EQ(open.dwError, DWORD(ICERR_OK)) << c.name;
    }
    // An open for compression succeeds, but compression itself is refused.
    BITMAPINFOHEADER rgb = MakeFormat(BI_RGB, 8, 8);
    // Sent for decompress and query opens too; every opened mode gets the same refusal for an RGB
    // source.
    EXPECT_EQ(proc(DWORD_PTR(id), nullptr, ICM_COMPRESS_QUERY, LPARAM(&rgb), 0), ICERR_UNSUPPORTED)
        << c.name;
    // Closing inside the loop leaves no instance open between cases; DRV_CLOSE answers 1.
    EXPECT_EQ(proc(DWORD_PTR(id), nullptr, DRV_CLOSE, 0, 0), 1) << c.name;
  }
}

TEST(DriverProc, InstancesAreIndependent) {
  DriverInstance first, second;
  EXPECT_NE(first.id(), 0u);
  EXPECT_NE(second.id(), 0u);
  // Two opens held at once must get two distinct nonzero ids.
  EXPECT_NE(first.id(), second.id());
}

TEST(DriverProc, CloseOfDriverIdZeroDoesNothing) {
  // Id 0 belongs to no instance, yet closing it answers 1 rather than an error.
  EXPECT_EQ(LoadCodecDriverProc()(0, nullptr, DRV_CLOSE, 0, 0), 1);
}

TEST(DriverProc, FrameForDriverIdZeroIsRefused) {
  // The frame record carries only an output format, no input or data, and id 0 has no instance, so
  // ICERR_BADFORMAT is expected.
  BITMAPINFOHEADER output = MakeFormat(BI_RGB, 4, 4);
  ICDECOMPRESS frame = {};
  frame.lpbiOutput = &output;
  EXPECT_EQ(LoadCodecDriverProc()(0, nullptr, ICM_DECOMPRESS, LPARAM(&frame), sizeof frame),
            ICERR_BADFORMAT);
}

// ICM_GETINFO with buffers of several sizes, each prefilled with 0xAB.
struct InfoCase {
  // nullBuffer sends lParam1 0; size goes as lParam2, the bytes offered; result is 568 when the
  // record is written or its size asked for, 0 when the room is short.
  bool nullBuffer;
  DWORD size;
  LRESULT result;
};

TEST(GetInfo, FillsOnlyBuffersLargeEnough) {
  // 568 is the ICINFO size: a null buffer returns it, 567 bytes is one short and gets 0, and 568
  // or 1000 both get the record.
  const InfoCase cases[] = {{true, 0, 568}, {false, 567, 0}, {false, 568, 568}, {false, 1000, 568}};
  DriverInstance instance;
  for (const InfoCase &c : cases) {
    // 1200 bytes exceed every tested size, so a write past the given size shows in the 0xAB tail.
    std::string buffer(1200, '\xAB');
    const LRESULT result =
        instance.send(ICM_GETINFO, c.nullBuffer ? 0 : LPARAM(&buffer[0]), LPARAM(c.size));
    EXPECT_EQ(result, c.result) << c.size;
    if (c.nullBuffer || result == 0) {
      EXPECT_EQ(buffer, std::string(1200, '\xAB')) << c.size << ": buffer written";
      continue;
    }
    // The whole given size is cleared first, also beyond the record.
    EXPECT_EQ(buffer.substr(568, c.size - 568), std::string(c.size - 568, '\0')) << c.size;
    // Bytes past the given size keep 0xAB: for 1000, the last 200.
    EXPECT_EQ(buffer.substr(c.size), std::string(1200 - c.size, '\xAB')) << c.size;
    ICINFO info;
    // Copied out rather than cast, so the checks read a properly aligned ICINFO.
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(info.dwSize, 568u);
    EXPECT_EQ(info.fccType, kFourCCVidc);
    EXPECT_EQ(info.fccHandler, kFourCCZvnr);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(info.dwVersion, 1u);
    EXPECT_EQ(info.dwVersionICM, 0x0104u);
    // One unit per character, then zeros to the end of each field.
    WCHAR name[16] = {'Z', 'e', 'l', 'v', 'a', 'n', 'o', 'o', 'r'};
    WCHAR description[128] = {'Z', 'e', 'l', 'v', 'a', 'n', 'o', 'o', 'r'};
    // szDriver must be zero throughout.
    WCHAR driver[128] = {};
    EXPECT_EQ(std::memcmp(info.szName, name, sizeof name), 0);
    EXPECT_EQ(std::memcmp(info.szDescription, description, sizeof description), 0);
    EXPECT_EQ(std::memcmp(info.szDriver, driver, sizeof driver), 0);
  }
}

// A box blocks the sending thread, so these messages go out on a thread of
// their own while the test looks for the box. As in an application, the owner
// window belongs to the thread that asks for the box.
struct Send {
  DWORD_PTR id;
  UINT message;
  LPARAM lParam1;
  // withOwner makes Run create a window on the sending thread and pass it as lParam1; otherwise
  // lParam1 goes as given.
  bool withOwner = false;
  HWND owner = nullptr;
  // 1234 matches no expected answer, so a call that never returned cannot pass for ICERR_OK or 1.
  LRESULT result = 1234;
  HANDLE thread = nullptr;

  // Runs on the new thread: creates the owner if asked, sends with lParam2 0, and destroys the
  // owner only after the call returns, so the owner outlives any box it owns.
  static DWORD WINAPI Run(void *param) {
    Send &send = *static_cast<Send *>(param);
    if (send.withOwner) {
      send.owner = CreateWindowA("STATIC", "zvtest owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
      send.lParam1 = LPARAM(send.owner);
    }
    send.result = LoadCodecDriverProc()(send.id, nullptr, send.message, send.lParam1, 0);
    if (send.owner) DestroyWindow(send.owner);
    return 0;
  }
  // The thread gets a pointer to this object, so it must stay alive until finish has waited.
  bool start() { return (thread = CreateThread(nullptr, 0, Run, this, 0, nullptr)) != nullptr; }
  // True when the call returned within the time; a box left behind is closed.
  bool finish(DWORD milliseconds) {
    const bool done = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    if (!done) {
      // #32770 is the dialog class message boxes use; pressing OK unblocks the call so the thread
      // can end and its handle be closed.
      if (HWND box = FindWindowA("#32770", "Zelvanoor")) PressOk(box);
      // Bounds the cleanup to 10 seconds; the result is ignored because done already reports the
      // failure.
      WaitForSingleObject(thread, 10000);
    }
    CloseHandle(thread);
    return done;
  }
};

TEST(About, ShowsTheNameOwnedByTheGivenWindowUntilDismissed) {
  DriverInstance instance;
  for (bool withOwner : {true, false}) {
    // lParam1 0 is replaced by the owner when withOwner is set; owner, result and thread keep
    // their defaults.
    Send send{instance.id(), ICM_ABOUT, 0, withOwner};
    ASSERT_TRUE(send.start());
    const FoundBox box = WaitForMessageBox("Zelvanoor", 10000);
    EXPECT_NE(box.window, nullptr) << "no box captioned \"Zelvanoor\"";
    EXPECT_EQ(box.text, "Zelvanoor");
    // Without an owner send.owner stays null, so the box must then have none.
    EXPECT_EQ(GetWindow(box.window, GW_OWNER), send.owner);
    if (withOwner) {
      EXPECT_NE(send.owner, nullptr);
    }
    // A zero-time wait that still times out shows the call is blocked on the box.
    EXPECT_EQ(WaitForSingleObject(send.thread, 0), DWORD(WAIT_TIMEOUT)) << "returned too early";
    if (box.window) PressOk(box.window);
    EXPECT_TRUE(send.finish(10000));
    EXPECT_EQ(send.result, ICERR_OK);
  }
}

TEST(About, QueryAndConfigureShowNothing) {
  DriverInstance instance;
  struct Call {
    UINT message;
    LPARAM lParam1;
    LRESULT result;
  };
  // -1 and 0xFFFFFFFF ask ICM_ABOUT only whether a box exists; the ICM_CONFIGURE rows and
  // DRV_CONFIGURE must answer without opening any window.
  const Call calls[] = {{ICM_ABOUT, -1, ICERR_OK},
                        {ICM_ABOUT, LPARAM(0xFFFFFFFFu), ICERR_OK},
                        {ICM_CONFIGURE, -1, ICERR_UNSUPPORTED},
                        {ICM_CONFIGURE, 0, ICERR_UNSUPPORTED},
                        {DRV_CONFIGURE, 0, 1}};
  for (const Call &c : calls) {
    Send send{instance.id(), c.message, c.lParam1};
    ASSERT_TRUE(send.start());
    // finish closes any box that did appear, so one failing row does not block the rows after it.
    EXPECT_TRUE(send.finish(5000)) << std::hex << c.message << ": it showed something";
    EXPECT_EQ(send.result, c.result) << std::hex << c.message;
  }
}

}  // namespace
