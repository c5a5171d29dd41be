/*
 * Runs the build, turns exceptions into error text and stores the outcome before posting the end,
 * so the message's handler finds it ready.
 */
#include "BuildThread.h"

#include <exception>

#include "UiMessages.h"

void TThreadBuild::Execute(std::stop_token stop) {
  TBuildOutcome result;
  // The pointer must lead to the job's own settings.
  Project.Settings = &Settings;
  try {
    result.Completed = Project.BuildPackage(FileName, Settings, Options, OnProgress, stop);
  } catch (const std::exception& error) {
    result.Error = error.what();
  } catch (...) {
    result.Error = "An unknown error stopped the build.";
  }
  {
    std::lock_guard lock(mutex);
    outcome = result;
  }
  PostMessageA(MainForm, kWmBuildFinished, 0, 0);
}

TBuildOutcome TThreadBuild::Outcome() const {
  std::lock_guard lock(mutex);
  return outcome;
}
