// `sysopkit check`: every board file read as the programs would read it,
// and what they would fail on or refuse reported, one finding a line. It
// never writes.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/records.h"
#include "configviewer/configviewer.h"
#include "files/dospath.h"
#include "files/file.h"
#include "files/leftovers.h"
#include "files/system.h"
#include "lastcaller/lastcaller.h"
#include "shortmsgpack/shortmsgpack.h"
#include "userbrowser/userbrowser.h"
#include "votebulletins/votebulletins.h"

namespace cli {
namespace {

// A text field whose capacity the record fixes.
struct TextField {
  std::string_view name;
  // Where the length byte lies; the characters start one byte later.
  std::size_t offset;
  // In characters, without the length byte. A field 31 bytes wide has a capacity of 30.
  std::size_t capacity;
  // With 0 the field is checked whatever the answer count is.
  int answer = 0;  // a voting answer, read only when the record has that many
};

// A board file: its record, the programs that open it, whether they read
// every record or only the first, and its text fields of fixed capacity.
struct BoardFile {
  std::string_view name;
  std::string_view programs;
  std::size_t record_size;
  // When false, bytes after the first record are no finding and lengths are checked in that record
  // alone.
  bool every_record;
  std::vector<TextField> fields;
};

std::vector<TextField> VoteFields() {
  using namespace votebulletins;
  std::vector<TextField> fields = {{"question", kQuestionOffset, kQuestionWidth - 1}};
  // TextField keeps only a string_view of its name, so these built strings must outlive the
  // returned vector. Being static they last to the end of the program; as plain locals they would
  // leave the names dangling.
  static const std::array<std::string, kMaxAnswers> names = [] {
    std::array<std::string, kMaxAnswers> n;
    for (int j = 1; j <= kMaxAnswers; ++j)
      n[static_cast<std::size_t>(j - 1)] = "answer " + std::to_string(j);
    return n;
  }();
  // j counts from 1 and is multiplied as it stands, so answer 1 lies one slot size past
  // kAnswersOffset, not at it. The same j goes into the answer member, by which CheckLengths
  // passes over answers the record does not use.
  for (int j = 1; j <= kMaxAnswers; ++j)
    fields.push_back({names[static_cast<std::size_t>(j - 1)],
                      kAnswersOffset + static_cast<std::size_t>(j) * kAnswerSlotSize,
                      kAnswerTextWidth - 1, j});
  return fields;
}

std::vector<BoardFile> BoardFiles() {
  namespace cv = configviewer;
  namespace lc = lastcaller;
  // Where the layout gives a width, the length byte is taken off it; the constants named Capacity
  // already count characters and are used as they are.
  std::vector<TextField> config = {
      {"data path", cv::kDataPathOffset, cv::kPathWidth - 1},
      {"text path", cv::kTextPathOffset, cv::kPathWidth - 1},
      {"language path", cv::kLanguagePathOffset, cv::kPathWidth - 1},
      {"menu path", cv::kMenuPathOffset, cv::kMenuPathCapacity},
      {"logs path", cv::kLogsPathOffset, cv::kPathWidth - 1},
      {"message path", cv::kMessagePathOffset, cv::kPathWidth - 1},
      {"semaphore path", cv::kSemaphorePathOffset, cv::kPathWidth - 1},
      {"attaches path", cv::kAttachesPathOffset, cv::kPathWidth - 1},
      {"swap path", cv::kSwapPathOffset, cv::kPathWidth - 1},
      {"archiver path", cv::kArchiverPathOffset, cv::kNarrowPathWidth - 1},
      {"protocol path", cv::kProtocolPathOffset, cv::kNarrowPathWidth - 1},
      {"file path", cv::kFilePathOffset, cv::kPathWidth - 1},
      {"BBS name", cv::kBbsNameOffset, cv::kBbsNameCapacity},
      {"BBS phone", cv::kBbsPhoneOffset, cv::kBbsPhoneWidth - 1},
      {"BBS location", cv::kBbsLocationOffset, cv::kBbsLocationWidth - 1},
  };
  // The order of this list is the order in which the files are checked and their findings printed.
  return {
      {userbrowser::kUserFileName,
       "userview",
       userbrowser::kUserRecSize,
       true,
       {{"user name", userbrowser::kUserNameOffset, userbrowser::kUserNameWidth - 1}}},
      {cv::kConfigFile, "cfgview", cv::kConfigRecSize, false, config},
      {lc::kLastCallerFile,
       "callbul",
       lc::kLastOnRecSize,
       false,
       {{"real name", lc::kRealNameOffset, lc::kRealNameWidth - 1},
        {"user name", lc::kUserNameOffset, lc::kUserNameWidth - 1},
        {"location", lc::kLocationOffset, lc::kLocationWidth - 1}}},
      {votebulletins::kVotingFile, "votebul", votebulletins::kVoteRecSize, true, VoteFields()},
      {shortmsgpack::kDataFile,
       "smpack",
       shortmsgpack::kShortMsgRecSize,
       true,
       {{"message text", shortmsgpack::kMessageTextOffset, shortmsgpack::kMessageTextCapacity}}},
  };
}

// One finding: the file, a short name for the kind, the sentence, and what
// to do.
struct Finding {
  // Text output shows the file, what and action, joined as "file: what; action", so what has to
  // read on from the file name, as in "is not there". The kind, record and pid appear only in
  // JSON.
  std::string file;
  std::string_view kind;
  std::string what;
  std::string action;
  // Counted from 1; empty when the finding concerns the file as a whole.
  std::optional<std::int64_t> record;
  std::optional<long> pid;
};

// Writes findings as they are made, in text or as members of one JSON
// document, and remembers the exit code they call for.
class Report {
 public:
  // The JSON document is opened here, before there is a finding, so Finish must be called once to
  // close it.
  explicit Report(Format format) : format_(format) {
    if (format_ == Format::kJson) Out::Put("{\"findings\":[");
  }
  void Add(const Finding& f) {
    // Counted before writing, so the first finding sees 1 and gets no comma.
    ++count_;
    if (format_ == Format::kText) {
      Out::Line(Bold(f.file + ":") + " " + f.what + "; " + f.action);
      return;
    }
    std::string& out = Out::Buffer();
    out.append(count_ == 1 ? "\n{" : ",\n{");
    out.append("\"file\":");
    AppendJsonString(out, f.file);
    out.append(",\"finding\":");
    AppendJsonString(out, f.kind);
    // These two members are left out altogether when unset; they are not written as null.
    if (f.record) AppendJsonNumberMember(out, "record", *f.record);
    if (f.pid) AppendJsonNumberMember(out, "pid", *f.pid);
    out.append(",\"message\":");
    AppendJsonString(out, f.what);
    out.append(",\"action\":");
    AppendJsonString(out, f.action);
    out.push_back('}');
    Out::MaybeFlush();
  }
  // A file that could not be read: the run ends with its DOS error.
  void Unreadable(int code) {
    // The first error is kept; later ones do not replace it.
    if (read_error_ == 0) read_error_ = code;
  }
  int Finish() {
    if (format_ == Format::kJson) {
      // Closes the list and goes on to the last member. Without findings the whole document reads
      // {"findings":[],"clean":true}, the list closing on the line it was opened on.
      Out::Put(count_ ? "\n]," : "],");
      Out::Line(std::string("\"clean\":") + (count_ == 0 && read_error_ == 0 ? "true" : "false") +
                "}");
    } else if (count_ == 0) {
      Out::Line("no findings");
    }
    // A read error outranks the findings: the run then ends with that DOS error, otherwise with 1
    // for any finding and 0 for none.
    if (read_error_ != 0) return read_error_;
    return count_ == 0 ? 0 : 1;
  }

 private:
  Format format_;
  std::int64_t count_ = 0;
  int read_error_ = 0;
};

std::string Octal(unsigned mode) {
  char text[8];
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so mode 0100644
  // gives "0644". Four digits at most and the closing zero fit in the 8 bytes.
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The name of a process from /proc, when the system shows it.
std::string ProcessName(long pid) {
  files::File f;
  // A process that has ended, or may not be looked at, gives an empty name, and the caller then
  // shows the number alone.
  if (f.OpenRead("/proc/" + std::to_string(pid) + "/comm") != 0) return {};
  char name[64];
  std::size_t got = 0;
  if (f.ReadSome(name, sizeof name, &got) != 0) return {};
  std::string s(name, got);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The process holding a flock on the file, as /proc/locks lists it
// ("1: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE 0 EOF", the device numbers
// in hex), or -1 when the system does not say.
long FlockHolder(const files::FileStatus& st) {
  files::File f;
  if (f.OpenRead("/proc/locks") != 0) return -1;
  std::string locks;
  char block[4096];
  // The append stands in the loop's step, so a block is added only after a read that brought
  // bytes. The loop ends at a failed or empty read, or once 1 MiB is held, which bounds the memory
  // on a system with very many locks.
  for (std::size_t got = 0; locks.size() < (1u << 20); locks.append(block, got))
    if (f.ReadSome(block, sizeof block, &got) != 0 || got == 0) break;
  char file_id[64];
  // Compared as text below, so it must match the kernel's spelling exactly: major 8, minor 1 and
  // inode 1234 give "08:01:1234", with the device in hex and the inode in decimal.
  std::snprintf(file_id, sizeof file_id, "%02x:%02x:%llu", major(static_cast<dev_t>(st.device)),
                minor(static_cast<dev_t>(st.device)), static_cast<unsigned long long>(st.inode));
  for (std::size_t at = 0; at < locks.size();) {
    std::size_t end = locks.find('\n', at);
    // A last line without a newline runs to the end of the text; at then moves past the end and
    // the loop stops.
    if (end == std::string::npos) end = locks.size();
    const std::string line = locks.substr(at, end - at);
    at = end + 1;
    // The widths in the format are one less than these sizes, to leave room for the closing zero.
    // The line number is skipped with %*, which sscanf does not count, so a full match is 5. On a
    // waiter's line "->" lands in kind, the words move one place along, and %ld meets WRITE or
    // READ, so fewer than 5 are matched.
    char kind[16], mode[16], access[16], id[64];
    long pid = -1;
    // A waiter's line has "->" before its kind and is passed over.
    if (std::sscanf(line.c_str(), "%*[^:]: %15s %15s %15s %ld %63s", kind, mode, access, &pid,
                    id) == 5 &&
        std::string_view(kind) == "FLOCK" && std::string_view(id) == file_id)
      return pid;
  }
  return -1;
}

// Whether the board's user (the directory's owner) may write the file.
bool OwnerMayWrite(const files::FileStatus& file, const files::FileStatus& dir) {
  // A directory owned by root makes root the board's user, and root is not held back by the mode
  // bits.
  if (dir.uid == 0) return true;
  // For the file's own owner the owner bit alone decides: with mode 0466 the answer is no,
  // although group and others may write.
  if (file.uid == dir.uid) return (file.mode & 0200) != 0;
  if (file.gid == dir.gid && (file.mode & 0020) != 0) return true;
  return (file.mode & 0002) != 0;
}

void CheckLengths(Report& report, const BoardFile& board, std::int64_t number,
                  const std::uint8_t* bytes, std::size_t size) {
  for (const TextField& field : board.fields) {
    // A field that starts at or past the end of the bytes given has no length byte to read.
    if (field.offset >= size) continue;
    // Answers above the record's count are not shown, so leftover bytes there are no finding: with
    // a count of 3, answers 4 to 15 are passed over.
    if (field.answer > 0 && field.answer > bytes[votebulletins::kAnswerCountOffset]) continue;
    const std::size_t length = bytes[field.offset];
    if (length <= field.capacity) continue;
    // Where the text would stop if the length byte were believed, held to the end of the record.
    // With offset 10, capacity 30 and length 50 the text runs to byte 61 while the field ends at
    // byte 41.
    const std::size_t end = std::min(field.offset + 1 + length, size);
    report.Add({std::string(board.name), "length-beyond-field",
                (board.every_record ? "record " + std::to_string(number) + ", " : std::string()) +
                    std::string(field.name) + ": length byte " + std::to_string(length) +
                    " is beyond the field's " + std::to_string(field.capacity) +
                    " characters, so the text runs on to byte " + std::to_string(end) +
                    " of the record (the field ends at byte " +
                    std::to_string(field.offset + 1 + field.capacity) + ")",
                std::string(board.programs) +
                    " shows those bytes as part of it; correct it in the host if it is not meant",
                number, std::nullopt});
  }
  // The count is a plain number and not a length byte, so it has a check of its own. Exactly 15 is
  // in order; from 16 on it is reported.
  if (board.name == votebulletins::kVotingFile && size > votebulletins::kAnswerCountOffset &&
      bytes[votebulletins::kAnswerCountOffset] > votebulletins::kMaxAnswers)
    report.Add({std::string(board.name), "answer-count-beyond-record",
                "record " + std::to_string(number) + ": " +
                    std::to_string(bytes[votebulletins::kAnswerCountOffset]) +
                    " answers, of which a record holds 15",
                "votebul shows the first 15", number, std::nullopt});
}

void CheckContents(Report& report, const BoardFile& board, const files::FileStatus& st) {
  const std::string name(board.name);
  const auto size = static_cast<std::uint64_t>(st.size);
  const std::uint64_t record = board.record_size;
  if (!board.every_record) {
    // Only the first record is read from such a file, so a longer one is no finding. A shorter one
    // has no record to look into, hence the return.
    if (size < record) {
      report.Add({name, "short-record",
                  "holds " + std::to_string(size) + " bytes, less than its record of " +
                      std::to_string(record),
                  std::string(board.programs) + " fails with error 100; restore the file",
                  std::nullopt, std::nullopt});
      return;
    }
  } else if (size % record != 0) {
    // With records of 165 bytes and a file of 400, whole is 2: the finding names record 3, with 70
    // of its 165 bytes, and advises a cut to 330. There is no return, as the whole records before
    // it are still checked.
    const std::uint64_t whole = size / record;
    report.Add({name, "partial-record",
                "ends in a partial record (record " + std::to_string(whole + 1) + ", " +
                    std::to_string(size % record) + " of its " + std::to_string(record) + " bytes)",
                std::string(board.programs) + " fails on it with error 100; cut the file to " +
                    std::to_string(whole * record) + " bytes or restore it",
                static_cast<std::int64_t>(whole + 1), std::nullopt});
  }
  // USERVIEW and SMPACK count records in 16 bits.
  const bool counted =
      board.name == userbrowser::kUserFileName || board.name == shortmsgpack::kDataFile;
  // Exactly 32767 records, the largest signed 16-bit number, is still in order. The division
  // leaves a partial record out of the count.
  if (counted && size / record > 32767)
    report.Add({name, "too-many-records",
                "holds " + std::to_string(size / record) + " records, more than the 32767 " +
                    std::string(board.programs) + " counts",
                std::string(board.programs) + "'s counts go wrong past record 32767", std::nullopt,
                std::nullopt});
  // This also catches an empty file, which leaves no remainder and so is not reported as partial
  // above. A file of a few bytes gets both findings.
  if (board.name == userbrowser::kUserFileName && size < record)
    report.Add({name, "no-records", "holds no whole user record",
                "userview's browser fails with error 100", std::nullopt, std::nullopt});
  // The records, through a buffer of a few of them.
  static std::array<std::uint8_t, 1 << 17> block;
  // Rounds the buffer down to whole records, so that a record is not split between two reads. For
  // records of 165 bytes, 794 fit in the 131072 bytes and 131010 of them are used.
  const std::size_t usable = block.size() / board.record_size * board.record_size;
  // The callback returns nothing and so cannot end the pass; once this is set it ignores the
  // records that follow.
  bool stop = false;
  ForEachRecord(
      board.name, board.record_size, std::span(block.data(), usable),
      [&](std::int64_t number, const std::uint8_t* bytes, std::size_t got) {
        // A partial record is read by no program.
        if (stop || got < board.record_size) return;
        CheckLengths(report, board, number, bytes, got);
        if (!board.every_record) stop = true;
      },
      true);
}

void CheckFile(Report& report, const BoardFile& board, const files::FileStatus& dir) {
  const std::string name(board.name);
  const files::ResolvedPath where = files::ResolvePath(board.name);
  files::System& sys = files::CurrentSystem();
  files::FileStatus lst;
  // A path that cannot be resolved is not looked up at all. The status is that of the name itself,
  // without following a link, so that a link can be seen as one below.
  if (where.error != 0 || sys.StatPath(where.path.c_str(), false, &lst) != 0) {
    report.Add({name, "missing", "is not there",
                std::string(board.programs) + " fails with error " +
                    std::to_string(where.error == files::kPathNotFound ? 3 : 2),
                std::nullopt, std::nullopt});
    return;
  }
  // Starts as the status of the name and is replaced by that of the target for a link, so the
  // tests of type, mode and size further down concern the file that holds the data.
  files::FileStatus st = lst;
  if (S_ISLNK(lst.mode)) {
    report.Add({name, "link", "is a symbolic link",
                std::string(board.programs) +
                    " refuses to open it with error 5; put the file itself in its place",
                std::nullopt, std::nullopt});
    // A link that leads nowhere has been reported already, and there is nothing behind it to
    // check.
    if (sys.StatPath(where.path.c_str(), true, &st) != 0) return;
  } else if (S_ISREG(lst.mode) && lst.nlink > 1) {
    report.Add({name, "link", "has " + std::to_string(lst.nlink) + " names (hard links)",
                std::string(board.programs) +
                    " refuses to open it with error 5; copy it so it has one name",
                std::nullopt, std::nullopt});
  }
  // After a link this judges the target, so a link to a directory gives two findings. Locks and
  // records are not looked at for anything but a regular file.
  if (!S_ISREG(st.mode)) {
    const bool directory = S_ISDIR(st.mode);
    report.Add({name, "not-regular", directory ? "is a directory" : "is not a regular file",
                std::string(board.programs) +
                    (directory ? " fails with error 5" : " takes it as missing, error 2"),
                std::nullopt, std::nullopt});
    return;
  }
  // No write bit for anyone is reported as read-only, and the ownership test is its else branch,
  // so a file of mode 0444 gets one finding here and not two.
  if ((st.mode & 0222) == 0)
    report.Add({name, "read-only", "is read-only (mode " + Octal(st.mode) + ")",
                std::string(board.programs) +
                    " opens it for writing and fails with error 5; chmod u+w " + name,
                std::nullopt, std::nullopt});
  else if (!OwnerMayWrite(st, dir))
    report.Add({name, "not-writable-by-owner",
                "belongs to uid " + std::to_string(st.uid) + ", group " + std::to_string(st.gid) +
                    ", mode " + Octal(st.mode) + ": the directory's owner (uid " +
                    std::to_string(dir.uid) + ") cannot write it",
                "the programs fail with error 5 when run as the board's user; chown it back",
                std::nullopt, std::nullopt});
  files::File file;
  if (const int e = file.OpenRead(board.name); e != 0) {
    report.Add({name, "unreadable", "cannot be read (DOS error " + std::to_string(e) + ")",
                "give the board's user read permission", std::nullopt, std::nullopt});
    // Besides the finding, the error is handed on as the exit code, so this run ends with the DOS
    // error and not with 1.
    report.Unreadable(e);
    return;
  }
  long pid = -1;
  // Two kinds of lock are asked for in turn. The first call can name the holder's pid itself; a
  // flock held elsewhere shows only as EWOULDBLOCK, so its holder has to be looked up in
  // /proc/locks by device and inode.
  bool locked = file.LockedElsewhere(0, 0, &pid);
  if (!locked && file.FlockHeldElsewhere(files::File::LockKind::kExclusive) == EWOULDBLOCK) {
    locked = true;
    pid = FlockHolder(st);
  }
  if (locked) {
    std::string who = "another program (the system does not say which)";
    // The pid stays at -1 when the holder could not be found; the finding then keeps the general
    // wording and has no pid member.
    if (pid > 0) {
      const std::string process = ProcessName(pid);
      who = "process " + std::to_string(pid) + (process.empty() ? "" : " (" + process + ")");
    }
    report.Add({name, "locked", "is locked now by " + who,
                "a program waits up to about 3 seconds for the lock, then fails with error 33",
                std::nullopt, pid > 0 ? std::optional<long>(pid) : std::nullopt});
  }
  // The handle was needed for the read test and the locks. CheckContents works from the status
  // taken earlier and reads the records by name.
  file.Close();
  CheckContents(report, board, st);
}

// Leftovers of the packer: shortmsg.new and shortmsg.bak.
void CheckPackFiles(Report& report) {
  files::System& sys = files::CurrentSystem();
  const auto exists = [&](std::string_view name) {
    const files::ResolvedPath where = files::ResolvePath(name);
    files::FileStatus st;
    // Links are not followed, so a link counts as there even when its target is missing.
    return where.error == 0 && sys.StatPath(where.path.c_str(), false, &st) == 0;
  };
  if (exists(shortmsgpack::kPackedFile)) {
    files::File packed;
    // A lock held by another process tells a pack still running from one that broke off. The file
    // is opened first because the lock is asked for through the open file.
    const bool at_work =
        packed.OpenRead(shortmsgpack::kPackedFile) == 0 && packed.LockedElsewhere(0, 0);
    report.Add({std::string(shortmsgpack::kPackedFile),
                at_work ? "pack-at-work" : "stale-packed-file",
                at_work ? "is being written by a pack at work now"
                        : "is left from a pack that did not finish",
                at_work ? "wait for the pack to end" : "the next pack removes it and packs afresh",
                std::nullopt, std::nullopt});
  }
  if (exists(shortmsgpack::kBackupFile))
    report.Add({std::string(shortmsgpack::kBackupFile), "backup-exists",
                "is there from an earlier pack",
                "the next pack that removes some entries but not all fails with error 5; "
                "move it aside (mv shortmsg.bak shortmsg.bak.$(date +%F))",
                std::nullopt, std::nullopt});
}

// Hidden temporaries of a replacement that a run left behind when it was
// killed: named as ours and no longer locked by a writer.
void CheckTemporaries(Report& report) {
  std::vector<std::string> names;
  // The callback is a plain function pointer and can capture nothing, so the vector travels as the
  // context pointer and is cast back inside. Names are gathered first and judged afterwards.
  files::CurrentSystem().ListDirectory(
      ".",
      [](void* context, const char* name) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(name);
      },
      &names);
  // A directory is listed in no fixed order; sorting makes the findings come out the same from run
  // to run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The name is tested first, so other files in the directory are never examined as temporaries.
    if (!files::IsTemporaryName(name) || !files::IsStaleTemporary(".", name)) continue;
    report.Add({name, "temporary-left", "is a hidden temporary left by a run that was interrupted",
                "callbul and votebul remove it when they next write a bulletin here; it is "
                "safe to remove",
                std::nullopt, std::nullopt});
  }
}

}  // namespace

int Check(Words words) {
  Format format;
  int exit_code = 0;
  if (!TakeFormat(words, true, false, &format, &exit_code)) return exit_code;
  if (!NoOptionsLeft(words, &exit_code)) return exit_code;
  if (!words.empty()) return UsageError("check takes no arguments");
  files::FileStatus dir;
  // Done before the Report exists, so a failure here comes before any part of the JSON document is
  // written.
  if (const int err = files::CurrentSystem().StatPath(".", true, &dir); err != 0)
    console::RunError(files::DosErrorFromErrno(err), "stat .");
  Report report(format);
  // One status of the directory serves the files in turn, as its owner stands for the board's user
  // in the permission test.
  for (const BoardFile& board : BoardFiles()) CheckFile(report, board, dir);
  CheckPackFiles(report);
  CheckTemporaries(report);
  return report.Finish();
}

}  // namespace cli
