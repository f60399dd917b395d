/*
 * Loads the built codec's DriverProc once and wraps instances opened through it. ServingRun plays
 * the host: it creates the exchange objects through the real server role and answers frame
 * requests on its own thread by rendering test frames into a shared buffer. The render callback
 * takes no context, so that buffer, the run's project and the log of requested indexes live in
 * file-level state under one mutex; two runs at once would overwrite each other's state.
 * NoExchangeObjects probes whether any exchange name still exists, and WriteTokenAvi writes a
 * stream whose frames are their own indexes, for the codec to decode.
 */
#include "codec_fixture.h"

#include <mutex>
#include <string>

#include "exchange_objects.h"
#include "test_support.h"

DRIVERPROC LoadCodecDriverProc() {
  // The static makes the load happen once, on the first call. The module is never freed, and a
  // failed load stays null, so every later call returns nullptr.
  static HMODULE module = LoadLibraryA((ProgramFolder() + "\\Zelvanoor.vcm").c_str());
  return module ? reinterpret_cast<DRIVERPROC>(GetProcAddress(module, "DriverProc")) : nullptr;
}

// The id is whatever DRV_OPEN returns. A zero id makes the destructor skip DRV_CLOSE.
DriverInstance::DriverInstance() : id_(LoadCodecDriverProc()(0, nullptr, DRV_OPEN, 0, 0)) {}

DriverInstance::~DriverInstance() {
  if (id_) LoadCodecDriverProc()(id_, nullptr, DRV_CLOSE, 0, 0);
}

LRESULT DriverInstance::send(UINT message, LPARAM lParam1, LPARAM lParam2) const {
  return LoadCodecDriverProc()(id_, nullptr, message, lParam1, lParam2);
}

LRESULT DriverInstance::decompress(int32_t token, BITMAPINFOHEADER *outputFormat, void *output,
                                   DWORD flags) const {
  // The input's shape is taken from the output format, so the two always agree. Its size is 4
  // because the compressed frame is the token itself, which lpInput points at.
  BITMAPINFOHEADER input = MakeFormat(kFourCCZvnr, outputFormat->biWidth, outputFormat->biHeight);
  input.biSizeImage = 4;
  ICDECOMPRESS frame = {};
  frame.dwFlags = flags;
  frame.lpbiInput = &input;
  frame.lpInput = &token;
  frame.lpbiOutput = outputFormat;
  frame.lpOutput = output;
  return send(ICM_DECOMPRESS, LPARAM(&frame), sizeof frame);
}

namespace {

// The host side of the fake run: a cdecl callback has no context, so the
// serving run of the moment is kept here (tests serve one run at a time).
std::mutex servedLock;
std::vector<int32_t> served;
std::vector<uint8_t> servedImage;
TestProject servedProject;

// Runs on the serving thread for each request. It logs the index, then renders into the single
// shared image, so the returned pointer holds only the latest frame.
void *__cdecl FetchTestFrame(int32_t frame) {
  std::lock_guard<std::mutex> lock(servedLock);
  served.push_back(frame);
  RenderTestFrame(servedProject, frame, servedImage.data());
  return servedImage.data();
}

}  // namespace

ServingRun::ServingRun(int32_t width, int32_t height, ExchangeGuarding guarding,
                       int32_t frameCount) {
  project_.width = width;
  project_.height = height;
  project_.frameCount = frameCount;
  {
    std::lock_guard<std::mutex> lock(servedLock);
    served.clear();
    // Room for every render of a long test up front: the log's own growth
    // must not show as the codec's memory (resource_test counts it).
    served.reserve(1 << 17);
    // Set under the lock before the thread starts, so the first fetch already renders this run's
    // shape.
    servedProject = project_;
    servedImage.assign(size_t(TestFrameBytes(project_)), 0);
  }
  RunShape shape;
  shape.width = width;
  shape.height = height;
  shape.frameCount = frameCount;
  shape.rate = project_.rate;
  shape.scale = project_.scale;
  // The thread starts only on kReady. Otherwise thread_ stays null and ok() is false, but the
  // destructor still closes whatever was created.
  if (CreateExchangeObjects(&server_, shape, guarding) == ExchangeSetup::kReady)
    thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
}

ServingRun::~ServingRun() {
  // The loop reads stop_ only between calls to ServeFrameRequest, so shutdown waits for the
  // current call, up to 5 s.
  stop_ = true;
  if (thread_) {
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
  }
  CloseExchangeObjects(&server_);
}

DWORD WINAPI ServingRun::Serve(void *self) {
  ServingRun &run = *static_cast<ServingRun *>(self);
  while (!run.stop_) ServeFrameRequest(run.server_, FetchTestFrame);
  return 0;
}

bool ServingRun::holds(int32_t frame, const uint8_t *image) const {
  return IsTestFrame(project_, frame, image);
}

int32_t ServingRun::found(const uint8_t *image) const {
  return FoundTestFrame(project_, image);
}

// Returns a copy taken under the lock, since the serving thread may still be appending.
std::vector<int32_t> ServingRun::requests() const {
  std::lock_guard<std::mutex> lock(servedLock);
  return served;
}

// Each handle that opens is closed at once, so the probe itself keeps no object alive.
bool NoExchangeObjects() {
  HANDLE handles[] = {
      OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ProductExchangeNames().memory),
      OpenEventA(EVENT_ALL_ACCESS, FALSE, ProductExchangeNames().command),
      OpenEventA(EVENT_ALL_ACCESS, FALSE, ProductExchangeNames().finish),
      OpenMutexA(MUTEX_ALL_ACCESS, FALSE, ProductExchangeNames().mutex),
      OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ProductExchangeNames().guard),
      OpenEventA(EVENT_ALL_ACCESS, FALSE, ProductExchangeNames().reply),
      OpenEventA(EVENT_ALL_ACCESS, FALSE, ProductExchangeNames().request),
  };
  bool none = true;
  for (HANDLE handle : handles)
    if (handle) {
      none = false;
      CloseHandle(handle);
    }
  return none;
}

// A token AVI as the writer makes it: ZVNR video of 4-byte frame tokens.
bool WriteTokenAvi(const std::string &path, int32_t width, int32_t height, int32_t frames) {
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) return false;
  AVISTREAMINFOA info = {};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = kFourCCZvnr;
  info.dwScale = 1;
  info.dwRate = 25;
  SetRect(&info.rcFrame, 0, 0, width, height);
  PAVISTREAM stream = nullptr;
  bool ok = AVIFileCreateStreamA(file, &stream, &info) == AVIERR_OK;
  BITMAPINFOHEADER format = MakeFormat(kFourCCZvnr, width, height);
  ok = ok && AVIStreamSetFormat(stream, 0, &format, sizeof format) == AVIERR_OK;
  for (int32_t i = 0; ok && i < frames; ++i)
    ok = AVIStreamWrite(stream, i, 1, &i, 4, AVIIF_KEYFRAME, nullptr, nullptr) == AVIERR_OK;
  // Both releases run on failure too; the stream is null if it was never created.
  if (stream) AVIStreamRelease(stream);
  AVIFileRelease(file);
  return ok;
}
