// install-bench PACKAGE FOLDER: runs the install sequence of a package into FOLDER without its
// window and prints the time it took; the benchmark script measures its memory from outside.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

#include "ComPtr.h"
#include "Installation.h"
#include "UserItems.h"

namespace {

struct TSilentView : TSequenceView {
  void ShowStatus(const std::string&) override {}
  void StepProgress() override {}
  void FillProgress() override {}
  void ProcessMessages() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: install-bench PACKAGE FOLDER\n");
    return 2;
  }
  TComInitialization com;
  try {
    auto start = std::chrono::steady_clock::now();
    TPackageInstall install(argv[1]);
    TSilentView view;
    auto failures = install.Install(InstallFolderFor(argv[2], install.SaverName()), view, LocalUserItems().Install).failures;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("installed \"%s\" in %.2f s, %zu failed steps\n", install.SaverName().c_str(), seconds, failures.size());
    for (const TStepFailure& failure : failures) std::printf("  %s: %s\n", failure.step.c_str(), failure.error.c_str());
    return failures.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "install-bench: %s\n", error.what());
    return 1;
  }
}
