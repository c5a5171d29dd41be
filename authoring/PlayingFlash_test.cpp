/*
 * Checks that a prepared movie copy stays on disk while one of two shared owners remains and is
 * deleted with the second.
 */
#include "PlayingFlash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CodePage.h"
#include "TestFiles.h"

namespace {
bool Exists(const std::string& file) { return std::filesystem::exists(PathFromAnsi(file)); }
}  // namespace

TEST(PlayingFlash, TheLastEntryReferringToACopyDeletesIt) {
  std::string folder = FreshTestFolder("playing_flash");
  std::string copy = PreparedCopyName(folder, 7);
  WriteFileText(copy, "movie");
  auto flash = std::make_shared<TPlayingFlash>(0, copy);
  auto movedEntry = flash;  // a move: two entries share the copy for a moment
  flash.reset();
  // movedEntry still owns the object, so its destructor has not run.
  EXPECT_TRUE(Exists(copy));
  movedEntry.reset();
  EXPECT_FALSE(Exists(copy));
}
