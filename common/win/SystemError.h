/*
 * Turns system error codes into text and into TFileError exceptions.
 */
#pragma once
#include <string>

std::string SystemErrorText(unsigned long code);
[[noreturn]] void RaiseSystemError(const std::string& action, const std::string& name, unsigned long code);
