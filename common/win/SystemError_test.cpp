/*
 * Checks the wording of system errors with and without a known reason.
 */
#include "SystemError.h"

#include "FileError.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(SystemError, MessageNamesActionFileAndTheSystemsReason) {
  // Asked of the system at run time, because its wording depends on the system's language.
  std::string reason = SystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '\n');
  EXPECT_NE(reason.back(), '.');
  try {
    RaiseSystemError("Cannot write to", "C:\\Windows\\system.ini", ERROR_FILE_NOT_FOUND);
    FAIL() << "no error raised";
  } catch (const TFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write to \"C:\\Windows\\system.ini\": " + reason);
  }
  // A code the system has no text for still names what failed.
  EXPECT_EQ(SystemErrorText(0xDEADBEEF), "");
  try {
    RaiseSystemError("Cannot create the shortcut", "Night Sky.lnk", 0xDEADBEEF);
  } catch (const TFileError& error) {
    // With an empty reason the message ends at the closing quote, without a colon.
    EXPECT_EQ(std::string(error.what()), "Cannot create the shortcut \"Night Sky.lnk\"");
  }
}
