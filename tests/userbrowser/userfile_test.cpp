// The users.dat layer in-process: the status-flag save leaves every other
// byte of the record as it is on disk now, not as it was read, so another
// node's changes to the same record survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tests/support/run.h"
#include "userbrowser/userbrowser.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace ub = userbrowser;

// Runs the test body in `dir` as the current directory, where the program
// finds users.dat, and goes back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) old_ = buf;
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~InDirectory() {
    if (!old_.empty()) {
      EXPECT_EQ(::chdir(old_.c_str()), 0);
    }
  }

 private:
  std::string old_;
};

std::string Pattern(std::size_t records) {
  std::string s(records * ub::kUserRecSize, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i % 253);
  return s;
}

TEST(UserFile, SaveWritesOnlyTheFlagByteOverChangesMadeSinceTheRead) {
  TempDir dir;
  InDirectory in(dir.path());
  WriteFile(dir / "users.dat", Pattern(3));

  ub::CountUsers();
  EXPECT_EQ(ub::TotalUsers, 3);
  ub::OpenUserFile();
  ub::ReadUserRecord(1);
  const std::size_t flag_at = ub::kUserRecSize + ub::kStatusFlagsOffset;
  const std::uint8_t before = static_cast<std::uint8_t>(Pattern(3)[flag_at]);
  EXPECT_EQ(ub::StatusFlags(ub::CurrentUser), before);

  // Another node rewrites record 1 (every byte but the flags) meanwhile.
  std::string changed = Pattern(3);
  for (std::size_t i = ub::kUserRecSize; i < 2 * ub::kUserRecSize; ++i)
    if (i != flag_at) changed[i] = 'z';
  int fd = ::open((dir / "users.dat").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, changed.data() + ub::kUserRecSize, ub::kUserRecSize,
                     static_cast<off_t>(ub::kUserRecSize)),
            static_cast<ssize_t>(ub::kUserRecSize));
  ::close(fd);

  ub::CurrentUser[ub::kStatusFlagsOffset] ^= ub::TrappingToSeparateFile;
  ub::WriteUserRecord(1);
  ub::CloseUserFile();

  changed[flag_at] = static_cast<char>(before ^ ub::TrappingToSeparateFile);
  EXPECT_EQ(ReadFile(dir / "users.dat"), changed);
}

TEST(UserFile, FormatPercentTakesTwelveDigitsThenRoundsHalfUp) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{0.0, "0.00"},
                        {100.0, "100.00"},
                        {3.125, "3.13"},
                        {0.125, "0.13"},
                        {0.005, "0.01"},
                        {0.004999999999999, "0.01"},
                        {0.00499999999, "0.00"},
                        {99.995, "100.00"},
                        {9.995, "10.00"},
                        {1.0 / 3 * 100, "33.33"},
                        {2.0 / 3 * 100, "66.67"},
                        {1e-300, "0.00"},
                        {12345.678, "12345.68"},
                        {1e15, "1000000000000000.00"},
                        {-3.125, "-3.13"},
                        {-0.001, "0.00"}}) {
    EXPECT_EQ(ub::FormatPercent(c.value), c.text) << c.value;
  }
}

}  // namespace
