#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

#include "PackageBuild.h"
#include "SaverProject.h"
#include "unSettings.h"

// How a build ended: run to its end, or stopped by the error it names.
struct TBuildOutcome {
  bool Completed = false;
  std::string Error;
};

// The build worker's job. It builds from its own copies of the project and the settings, and
// from options read off the window, all taken on the UI thread when the build starts, so
// nothing the window does meanwhile reaches it. However it ends, it then posts
// kWmBuildFinished with both parameters 0 to MainForm, whose handler asks for the Outcome.
// A stop request ends the build at its next block of data and removes the unfinished package.
class TThreadBuild {
public:
  TSaverProject Project;
  std::string FileName;
  TSettings Settings;
  TBuildOptions Options;
  std::function<void(int)> OnProgress;  // called on the worker's thread
  HWND MainForm = nullptr;

  void Execute(std::stop_token stop = {});
  TBuildOutcome Outcome() const;

private:
  mutable std::mutex mutex;
  TBuildOutcome outcome;
};
