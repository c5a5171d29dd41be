#pragma once
#include <string>
#include <string_view>

// Whether a saver may go into an install folder without taking over what belongs to another:
// checked before anything is written.
enum TInstallTargetState {
  itsFree,          // a new folder, an empty one, or an earlier install of the same saver
  itsForeignEntry,  // the list of installed programs holds the name for another program
  itsForeignFiles,  // the folder holds files of something else: the user is asked first
};

struct TInstallTarget {
  TInstallTargetState state = itsFree;
  std::string text;  // what is in the way, for the message
};

TInstallTarget CheckInstallTarget(std::string_view saverName, const std::string& installFolder);
