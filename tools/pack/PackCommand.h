#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// Thrown by a subcommand whose arguments are wrong; quillora-pack then prints its usage.
class TUsageError : public std::runtime_error {
public:
  TUsageError() : std::runtime_error("wrong arguments") {}
};

using TCommandArgs = std::vector<std::string>;
