// The release archive's plug-in and codec copied by hand into a host's
// plug-in folder under Program Files, a path with a space: the run's entry
// must name the codec so that the system's driver loader, which stops at the
// first space, finds it, and a client in another process decodes every frame.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <string>

#include "reference_video.h"
#include "serving_host.h"
#include "test_support.h"

namespace {

constexpr int32_t kWidth = 48, kHeight = 32, kFrames = 12;

// The archive's names for this bitness's host.
const char *PluginName() {
  return sizeof(void *) == 8 ? "zelvanoor64." ZELVANOOR_PLUGIN_EXT
                             : "zelvanoor." ZELVANOOR_PLUGIN_EXT;
}
const char *CodecName() {
  return sizeof(void *) == 8 ? "Zelvanoor64.vcm" : "Zelvanoor.vcm";
}

// C:\Program Files\Host\Plugins with the two files, removed afterwards.
class HostPluginFolder {
 public:
  HostPluginFolder() {
    char programFiles[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH);
    host_ = std::string(programFiles[0] ? programFiles : "C:\\Program Files") + "\\Host";
    path_ = host_ + "\\Plugins";
    CreateDirectoryA(host_.c_str(), nullptr);
    CreateDirectoryA(path_.c_str(), nullptr);
    copied_ = CopyFileA((ProgramFolder() + "\\zelvanoor." ZELVANOOR_PLUGIN_EXT).c_str(),
                        plugin().c_str(), FALSE) &&
              CopyFileA((ProgramFolder() + "\\Zelvanoor.vcm").c_str(), codec().c_str(), FALSE);
  }
  ~HostPluginFolder() {
    DeleteFileA(plugin().c_str());
    DeleteFileA(codec().c_str());
    RemoveDirectoryA(path_.c_str());
    RemoveDirectoryA(host_.c_str());
  }
  HostPluginFolder(const HostPluginFolder &) = delete;
  HostPluginFolder &operator=(const HostPluginFolder &) = delete;
  bool copied() const { return copied_; }
  const std::string &path() const { return path_; }
  std::string plugin() const { return path_ + "\\" + PluginName(); }
  std::string codec() const { return path_ + "\\" + CodecName(); }

 private:
  std::string host_, path_;
  bool copied_ = false;
};

BITMAPINFOHEADER Rgb24() {
  return MakeFormat(BI_RGB, kWidth, kHeight);
}

TEST(PluginFolder, ServesFromProgramFilesToAClientOfItsOwn) {
  ASSERT_FALSE(CodecRegistered()) << "a run is still registered";
  HostPluginFolder folder;
  ASSERT_TRUE(folder.copied()) << folder.path();
  ASSERT_NE(folder.path().find(' '), std::string::npos) << "the folder must have a space";

  TempFolder videos;
  HostProject project;
  project.avi = videos.file("reference.avi");
  project.width = kWidth;
  project.height = kHeight;
  project.frames = kFrames;
  project.testFrames = 23;
  project.extraArguments = "--plugin \"" + folder.plugin() + "\"";
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();

  // The entry, read as the driver loader reads it: up to the first space.
  const std::string value = CodecRegistrationValue();
  EXPECT_EQ(value.find(' '), std::string::npos) << value;
  char longForm[MAX_PATH] = {};
  EXPECT_NE(GetLongPathNameA(value.c_str(), longForm, MAX_PATH), 0u) << value;
  EXPECT_EQ(lstrcmpiA(longForm, folder.codec().c_str()), 0) << longForm;
  // The file keeps its own name (the plug-in's base name, in its letter case).
  EXPECT_EQ(lstrcmpiA(value.substr(value.find_last_of('\\') + 1).c_str(), CodecName()), 0) << value;

  {
    ReferenceVideo video(project.avi);
    ASSERT_NE(video.stream, nullptr);
    BITMAPINFOHEADER wanted = Rgb24();
    PGETFRAME getFrame = AVIStreamGetFrameOpen(video.stream, &wanted);
    ASSERT_NE(getFrame, nullptr) << "no decompressor for ZVNR through " << value;
    const TestProject served = ServedTestProject(project);
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      const auto *packed = static_cast<BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, frame));
      ASSERT_NE(packed, nullptr) << frame;
      const auto *image = reinterpret_cast<const uint8_t *>(packed) + packed->biSize;
      EXPECT_TRUE(IsTestFrame(served, frame, image))
          << "frame " << frame << " came back as " << FoundTestFrame(served, image);
    }
    AVIStreamGetFrameClose(getFrame);
  }
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u) << host.log();
  EXPECT_FALSE(CodecRegistered());
}

}  // namespace
