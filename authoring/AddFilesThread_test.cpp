/*
 * Checks the worker that copies added movies into a work folder, the batch that hands them over,
 * and the message about rejected files. The worker tests share a fixture that fills a fresh folder
 * with good and bad inputs beside an empty work folder, and that owns the counter the copy numbers
 * come from. A helper runs one worker to its end on the calling thread and gathers what it listed
 * and what it rejected, to be compared with the files on disk. The batch test plays the UI queue
 * itself, with a second thread as the worker.
 */
#include "AddFilesThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "CodePage.h"
#include "PathUtil.h"
#include "TestFiles.h"

namespace {

// Low byte first whatever the host's order: 17 gives the hex bytes 11 00 00 00.
std::string LE32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A one-frame movie whose only tag besides End is a short SoundStreamBlock (code 19).
std::string SoundMovie() {
  // The lengths are passed because the pieces hold zero bytes, at which a plain C string would
  // end. The tag word c0 04 reads 0x04c0, which is code 19 shifted left by 6 with a length of 0;
  // the two zero bytes after it are End.
  std::string body = std::string("\x00", 1) + std::string("\x00\x0c\x01\x00", 4) + std::string("\xc0\x04\x00\x00", 4);
  // The size field counts the 8 header bytes as well: 8 + 9 gives 17.
  return "FWS\x06" + LE32(uint32_t(8 + body.size())) + body;
}
constexpr size_t kStreamBlockHeader = 13;  // where the SoundStreamBlock's header word lies

// The movie's size comes last, so the movie can be found from the end of the file however long the
// player before it is.
std::string Projector(const std::string& movie) { return "MZ player stub" + movie + LE32(0xFA123456) + LE32(uint32_t(movie.size())); }

// An ANSI name outside ASCII, as users give them.
const std::string kMovie = "Caf\xe9 \x80.swf";

struct TRun {
  std::vector<TAddedMovie> added;
  std::vector<TInvalidFile> invalid;
};

// The empty stop token has no source, so such a run goes through all its files. OnAdded is called
// on this same thread before Execute returns, so it can fill the local result without a lock.
TRun AddFiles(const std::vector<std::string>& files, const std::string& workFolder, std::atomic<int>& counter,
         bool sound = true) {
  TRun run;
  TAddFilesThread worker;
  worker.SoundEnabled = sound;
  worker.Files = files;
  worker.WorkFolder = workFolder;
  worker.CopyCounter = &counter;
  worker.OnAdded = [&run](TAddedMovie movie) { run.added.push_back(std::move(movie)); };
  run.invalid = worker.Execute({});
  return run;
}

class AddFilesThreadTest : public testing::Test {
protected:
  void SetUp() override {
    folder = FreshTestFolder("add_files");
    work = folder + "/work";
    std::filesystem::create_directories(PathFromAnsi(work));
    WriteFileText(folder + "/" + kMovie, SoundMovie());
    // Not a movie inside, yet accepted: for this kind only the extension counts, in upper or lower
    // case.
    WriteFileText(folder + "/movie.SWF", "just text");
    WriteFileText(folder + "/player.exe", Projector(SoundMovie()));
    // Starts like a projector but has no movie at its end, so it must be rejected.
    WriteFileText(folder + "/tool.exe", "MZ an ordinary program");
    WriteFileText(folder + "/notes.txt", "text");
    // A folder with a movie's extension, which passes the name check but is no regular file.
    std::filesystem::create_directories(PathFromAnsi(folder + "/folder.swf"));
  }
  std::string folder, work;
  std::atomic<int> counter{0};
};

}  // namespace

TEST_F(AddFilesThreadTest, ListsMoviesAndProjectorsInOrderAndReportsTheRest) {
  std::string f = folder + "/";
  TRun run = AddFiles({f + kMovie, f + "missing.swf", f + "movie.SWF", f + "tool.exe", f + "player.exe", f + "notes.txt",
                  f + "folder.swf"},
                 work, counter);
  ASSERT_EQ(run.added.size(), 3u);
  struct TExpected {
    std::string file;
    int isProjector;
    std::string copy;
  } expected[] = {{kMovie, 0, "TmpFlash0.swf"}, {"movie.SWF", 0, "TmpFlash1.swf"}, {"player.exe", 1, "TmpFlash2.swf"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].file);
    EXPECT_EQ(run.added[i].FileName, f + expected[i].file);
    EXPECT_EQ(run.added[i].Flash->IsProjector, expected[i].isProjector);
    EXPECT_EQ(run.added[i].Flash->PreparedFile, PreparedCopyName(work, int(i)));
    EXPECT_EQ(ExtractFileName(run.added[i].Flash->PreparedFile), expected[i].copy);
  }
  EXPECT_EQ(ReadFileText(run.added[0].Flash->PreparedFile), SoundMovie());
  EXPECT_EQ(ReadFileText(run.added[1].Flash->PreparedFile), "just text");
  EXPECT_EQ(ReadFileText(run.added[2].Flash->PreparedFile), SoundMovie());
  std::vector<TInvalidFile> invalid = {
      {f + "missing.swf", ""}, {f + "tool.exe", ""}, {f + "notes.txt", ""}, {f + "folder.swf", ""}};
  EXPECT_EQ(run.invalid, invalid);
  // Only accepted files take a number, so the four rejected ones leave no gaps between 0, 1 and 2.
  EXPECT_EQ(counter, 3);
}

TEST_F(AddFilesThreadTest, SoundOffGivesMutedCopiesOfMoviesAndProjectors) {
  TRun run = AddFiles({folder + "/" + kMovie, folder + "/player.exe"}, work, counter, false);
  ASSERT_EQ(run.added.size(), 2u);
  for (const auto& movie : run.added) {
    std::string bytes = ReadFileText(movie.Flash->PreparedFile);
    ASSERT_EQ(bytes.size(), SoundMovie().size());
    // The word is now 0x8ac0: 555 shifted left by 6, the length still 0. Only the code changes, so
    // the copy keeps its size.
    EXPECT_EQ(bytes.substr(kStreamBlockHeader, 2), "\xc0\x8a") << movie.FileName;  // code 555
  }
  EXPECT_EQ(ReadFileText(folder + "/" + kMovie), SoundMovie());
}

// A copy that cannot be made is reported with its reason and not listed; the files after it
// are still handled.
TEST_F(AddFilesThreadTest, CopiesThatCannotBeMadeAreReportedWithTheirReason) {
  TRun run = AddFiles({folder + "/" + kMovie, folder + "/player.exe", folder + "/notes.txt"}, folder + "/no such folder", counter);
  EXPECT_TRUE(run.added.empty());
  ASSERT_EQ(run.invalid.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    // A failed attempt still uses up its number, so the second file's reason names TmpFlash1.swf.
    EXPECT_NE(run.invalid[i].Reason.find("TmpFlash" + std::to_string(i) + ".swf"), std::string::npos)
        << run.invalid[i].Reason;
  }
  EXPECT_EQ(run.invalid[2], (TInvalidFile{folder + "/notes.txt", ""}));
}

// Another program sharing the work folder numbers its copies from 0 as well: names already
// there are passed over and their files left as they are.
TEST_F(AddFilesThreadTest, ACopyNeverReplacesAFileAlreadyThere) {
  WriteFileText(PreparedCopyName(work, 0), "another program's copy");
  // An empty file counts as taken too, since the name is claimed by creating it new.
  WriteFileText(PreparedCopyName(work, 1), "");
  TRun run = AddFiles({folder + "/" + kMovie, folder + "/player.exe"}, work, counter);
  ASSERT_EQ(run.added.size(), 2u);
  EXPECT_EQ(run.added[0].Flash->PreparedFile, PreparedCopyName(work, 2));
  EXPECT_EQ(run.added[1].Flash->PreparedFile, PreparedCopyName(work, 3));
  for (const auto& movie : run.added) EXPECT_EQ(ReadFileText(movie.Flash->PreparedFile), SoundMovie()) << movie.FileName;
  EXPECT_EQ(ReadFileText(PreparedCopyName(work, 0)), "another program's copy");
  EXPECT_EQ(ReadFileText(PreparedCopyName(work, 1)), "");
  // The first movie tries 0, 1 and 2, the second takes 3 at once; passed-over numbers are not used
  // again.
  EXPECT_EQ(counter, 4);
}

TEST_F(AddFilesThreadTest, AStoppedWorkerHandlesNoFurtherFile) {
  TAddFilesThread worker;
  worker.Files = {folder + "/" + kMovie, folder + "/notes.txt"};
  worker.WorkFolder = work;
  worker.CopyCounter = &counter;
  int added = 0;
  worker.OnAdded = [&](TAddedMovie) { ++added; };
  std::stop_source stop;
  stop.request_stop();
  // The stop is seen before the first file, so even notes.txt goes unreported: an empty result
  // here does not mean that the files were valid.
  EXPECT_TRUE(worker.Execute(stop.get_token()).empty());
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(std::filesystem::is_empty(PathFromAnsi(work)));
}

TEST_F(AddFilesThreadTest, WorkersRunningAtOnceNeverShareACopyName) {
  constexpr int kFiles = 25;
  std::vector<std::string> files(kFiles, folder + "/" + kMovie);
  TRun runs[3];
  {
    // The threads join at the end of this block, so the results are complete before they are read
    // below.
    std::vector<std::jthread> threads;
    for (TRun& run : runs) threads.emplace_back([&] { run = AddFiles(files, work, counter); });
  }
  std::set<std::string> names;
  for (const TRun& run : runs)
    for (const auto& movie : run.added) names.insert(movie.Flash->PreparedFile);
  // The set drops duplicates, so 75 names prove that no two of the 3 * 25 copies share one.
  EXPECT_EQ(names.size(), size_t(3 * kFiles));
  EXPECT_EQ(counter, 3 * kFiles);
}

// A worker puts entries while the UI thread takes them through a queue of its own: every Put
// that asks for a Take gets one, no Take comes back empty, and every entry arrives once, in
// order, before what the worker queues after its last Put.
TEST(AddedBatch, EveryEntryReachesTheListOnceAndInOrder) {
  constexpr int kMovies = 20000;
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<bool()>> queue;  // false: the worker's end
  auto post = [&](std::function<bool()> task) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(task));
    posted.notify_one();
  };
  TAddedBatch batch;
  std::vector<std::string> listed;
  int emptyTakes = 0, takes = 0;
  // Declared after the queue and the batch, so it is joined before they are destroyed. The list
  // and the counts need no lock, because the queued tasks that change them run on the main thread.
  std::jthread worker([&] {
    for (int i = 0; i < kMovies; ++i)
      if (batch.Put({std::to_string(i), nullptr}))
        post([&] {
          std::vector<TAddedMovie> movies = batch.Take();
          ++takes;
          emptyTakes += movies.empty();
          for (const TAddedMovie& movie : movies) listed.push_back(movie.FileName);
          return true;
        });
    // Queued after the last Put, so a Take still waiting runs before the loop below ends.
    post([] { return false; });
  });
  for (bool running = true; running;) {
    std::unique_lock lock(mutex);
    posted.wait(lock, [&] { return !queue.empty(); });
    std::function<bool()> task = std::move(queue.front());
    queue.pop_front();
    // The task runs unlocked, so the worker can go on posting meanwhile.
    lock.unlock();
    running = task();
  }
  ASSERT_EQ(listed.size(), size_t(kMovies));
  for (int i = 0; i < kMovies; ++i) ASSERT_EQ(listed[i], std::to_string(i));
  EXPECT_EQ(emptyTakes, 0);
  EXPECT_GE(takes, 1);
}

TEST(InvalidFiles, OneAndSeveralFilesGiveTheirTwoForms) {
  EXPECT_EQ(InvalidFilesMessage({{"C:\\a.txt", ""}}), "File:\r\n\"C:\\a.txt\"\r\nis not a valid shockwav flash.");
  // The separator stays at the end of its line, before the line break.
  EXPECT_EQ(InvalidFilesMessage({{"C:\\a.txt", ""}, {"C:\\Caf\xe9 \x80.exe", ""}}),
            "Files:\r\n\"C:\\a.txt\", \r\n\"C:\\Caf\xe9 \x80.exe\"\r\nare not valid shockwav flash.");
  EXPECT_EQ(InvalidFilesMessage({{"a.swf", "Cannot create \"w\\TmpFlash0.swf\""}}),
            "File:\r\n\"a.swf\" (Cannot create \"w\\TmpFlash0.swf\")\r\nis not a valid shockwav flash.");
}
