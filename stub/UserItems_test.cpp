// The per-user half of an elevated install: the first instance writes and removes the user's
// items when the elevated copy asks, through the elevation seam, in the build tree's Wine prefix.
#include "UserItems.h"

#include <gtest/gtest.h>

#include <thread>

#include "CurrentSaver.h"
#include "DesktopTestUtil.h"
#include "Elevation.h"
#include "Folders.h"
#include "Handle.h"

namespace {

constexpr char kSaverName[] = "User Items Saver";

struct TSaverProgram {
  std::string path = GetSystemDir() + kSaverName + ".scr";
  TSaverProgram() { WriteEmptyFile(path); }
  ~TSaverProgram() {
    DeleteFileA(path.c_str());
    DeleteFileA((GetDesktopDir() + kSaverName + ".lnk").c_str());
  }
};

// The elevated copy, started through the seam: it finds the agent in its last argument, asks
// for the user's items as the install and uninstall sequences do, and ends.
struct TElevatedCopy {
  std::vector<TStepFailure> installed, removed, refused;
  bool linkAfterInstall = false, currentAfterInstall = false;
  std::thread thread;
  ~TElevatedCopy() {
    if (thread.joinable()) thread.join();
  }
  TKernelHandle Start(const std::string& parameters) {
    TKernelHandle ended(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE signal = ended.Get();
    HWND agent = ParseUserItemsArgument(parameters.substr(parameters.rfind(' ') + 1));
    thread = std::thread([this, agent, signal] {
      TUserItems items = AgentUserItems(agent);
      installed = items.Install(kSaverName);
      linkAfterInstall = FileExists(GetDesktopDir() + kSaverName + ".lnk");
      currentAfterInstall = IsCurrentScreenSaver(kSaverName);
      removed = items.Remove(kSaverName);
      refused = items.Install("..\\Evil");
      SetEvent(signal);
    });
    return ended;
  }
};

TEST(UserItems, TheFirstInstanceWritesAndRemovesThemForTheElevatedCopy) {
  TSaverProgram program;
  TElevatedCopy copy;
  std::string started;
  TElevation elevation{[] { return false; }, [&](const std::string& path, const std::string& parameters) {
                         started = path + "|" + parameters;
                         return std::optional<TKernelHandle>(copy.Start(parameters));
                       }};
  EXPECT_TRUE(RestartElevated(elevation, "C:\\Setup.exe", {"/uninstall", "a b"}));
  EXPECT_EQ(started.rfind("C:\\Setup.exe|/uninstall \"a b\" /user-items:", 0), 0u) << started;
  EXPECT_TRUE(copy.installed.empty());
  EXPECT_TRUE(copy.linkAfterInstall);
  EXPECT_TRUE(copy.currentAfterInstall);
  EXPECT_TRUE(copy.removed.empty());
  EXPECT_FALSE(FileExists(GetDesktopDir() + kSaverName + ".lnk"));
  EXPECT_FALSE(IsCurrentScreenSaver(kSaverName));
  // A name that fails the check is not served, and the copy says so.
  ASSERT_EQ(copy.refused.size(), 1u);
  EXPECT_NE(copy.refused[0].error.find("did not answer"), std::string::npos);
  EXPECT_FALSE(FileExists(GetDesktopDir() + "..\\Evil.lnk"));
}

TEST(UserItems, AgentArgumentsRoundTripAndOthersAreNone) {
  TUserItemsAgent agent;
  EXPECT_EQ(ParseUserItemsArgument(UserItemsArgument(agent.Handle())), agent.Handle());
  for (const char* text : {"", "/uninstall", "/user-items:", "/user-items:x", "/user-items:-5", "/USER-ITEMS:12"})
    EXPECT_EQ(ParseUserItemsArgument(text), nullptr) << text;
}

}  // namespace
