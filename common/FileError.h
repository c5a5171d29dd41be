#pragma once
#include <stdexcept>
#include <string>

// The one exception for failed file and stream operations; its text is what the user sees.
class TFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseFileError(const std::string& action, const std::string& fileName);
