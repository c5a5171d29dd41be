#include "BuildThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Package.h"
#include "TestFiles.h"
#include "UiMessages.h"

namespace {

// The shipped files beside the program as small stand-ins, one movie, and a window of the
// test's own that the worker reports its end to.
struct TBuildJob {
  std::string folder, program;
  TThreadBuild job;
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::mutex mutex;
  std::vector<int> progress;

  explicit TBuildJob(const std::string& name) : folder(FreshTestFolder(name) + "\\"), program(folder + "program\\") {
    CreateDirectoryA(program.c_str(), nullptr);
    WriteFileText(program + "Installer.bpk", std::string("MZ stub") + std::string(9, '\0'));
    WriteFileText(program + "mpegdll.dll", "MZ mpeg library");
    WriteFileText(program + "Flash.bpk", "MZ flash control");
    WriteFileText(folder + "TmpFlash0.swf", "FWS movie");
    job.Project.PreparedFlashFiles = job.Project.FlashFiles = {folder + "TmpFlash0.swf"};
    job.Project.SaverName = "Night Sky";
    job.FileName = folder + "Setup.exe";
    job.Options = {program, folder, false, 2};
    job.OnProgress = [this](int value) {
      std::lock_guard lock(mutex);
      progress.push_back(value);
    };
    job.MainForm = window;
  }
  ~TBuildJob() { DestroyWindow(window); }

  // Runs the worker on a thread of its own and waits, pumping, for its completion message.
  bool RunUntilFinished() {
    std::jthread worker([this] { job.Execute(); });
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      MSG msg;
      while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == kWmBuildFinished && msg.wParam == 0 && msg.lParam == 0) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return false;
  }
};

TEST(BuildThread, ReportsEveryStepThenPostsItsEnd) {
  TBuildJob b("build_thread_steps");
  ASSERT_TRUE(b.window);
  b.job.Options.includeFlash = true;
  ASSERT_TRUE(b.RunUntilFinished());
  // One movie, no music: Step = 100 div 7, once for the stub and once per entry.
  EXPECT_EQ(b.progress, (std::vector<int>{14, 28, 42, 56, 70}));
  TBuildOutcome outcome = b.job.Outcome();
  EXPECT_TRUE(outcome.Completed);
  EXPECT_EQ(outcome.Error, "");
  TPackageReader reader(b.job.FileName);
  ASSERT_EQ(reader.Entries().size(), 4u);
  EXPECT_EQ(reader.Entries()[2].name, "Flash.bpk");
  EXPECT_GT(reader.Entries()[2].size, 0u) << "the flash box's state reached the worker";
  EXPECT_EQ(reader.SaverName(), "Night Sky");
}

// A build that stops still reports its end; the outcome names what failed and the file, and no
// unfinished package is left.
TEST(BuildThread, AStoppedBuildNamesItsCauseAndLeavesNoPackage) {
  const struct {
    const char* what;
    std::string (*spoil)(TBuildJob&);  // gives the file the error must name
  } cases[] = {
      {"stub missing", [](TBuildJob& b) { DeleteFileA((b.program + "Installer.bpk").c_str()); return b.program + "Installer.bpk"; }},
      {"library missing", [](TBuildJob& b) { DeleteFileA((b.program + "mpegdll.dll").c_str()); return b.program + "mpegdll.dll"; }},
      {"movie missing", [](TBuildJob& b) { DeleteFileA((b.folder + "TmpFlash0.swf").c_str()); return b.folder + "TmpFlash0.swf"; }},
      {"music missing", [](TBuildJob& b) { b.job.Project.MusicFiles = {b.folder + "gone.mp3"}; return b.folder + "gone.mp3"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBuildJob b(std::string("build_thread_stopped"));
    std::string file = c.spoil(b);
    ASSERT_TRUE(b.RunUntilFinished());
    TBuildOutcome outcome = b.job.Outcome();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_NE(outcome.Error.find(file), std::string::npos) << outcome.Error;
    EXPECT_EQ(GetFileAttributesA(b.job.FileName.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

}  // namespace
