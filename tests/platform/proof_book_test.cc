// The rule of the file proved (platform/proof_book.h), as a table of open
// sequences on the simulated machine, whose files have identities as a
// host's do: after a proof, an open on the same file passes and one on
// another file, or on nothing, gets 2, whatever path it names; a device
// stands for any device and for no file; and nothing is created.  Then the
// same through the file services, which end such a run with 53.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/file_services.h"
#include "platform/sim/sim_machine.h"
#include "support/expected.h"

namespace quorvelt {
namespace {

const std::string kImage = "C:\\W\\U4C-BRIT.D64";
const std::string kOther = "C:\\W\\OTHER.D64";
constexpr std::uint16_t kNul = kDevInfoDevice | kDevInfoNul;

constexpr AccessCode R = AccessCode::kRead;
constexpr AccessCode W = AccessCode::kWrite;
constexpr AccessCode RW = AccessCode::kReadWrite;

// The folder C:\W with the image and another file; C:\E is empty.
void set_up(SimMachine& m) {
  m.directories.insert("C:\\W\\");
  m.directories.insert("C:\\E\\");
  m.add_file(kImage, std::vector<std::uint8_t>(16, 0x11));
  m.add_file(kOther, std::vector<std::uint8_t>(16, 0x22));
}

// Changes of the disk between two opens.
void replace_with(SimMachine& m, const std::string& path, SimFile file) {
  // The whole entry is replaced, identity included. Copying an existing entry instead, as some
  // rows below do, takes its identity along, which makes the copy a link to the same file.
  m.disk[path] = std::move(file);  // a file of its own: no identity yet
}
// The byte 0x33 differs from the contents set_up() gives its two files.
SimFile fresh(bool read_only = false) { return SimFile{{0x33}, read_only, false, 0, 0}; }
SimFile device() { return SimFile{{}, false, false, kNul, 0}; }
// Every entry of folder moved to to, as a rename of the folder does.
void rename_folder(SimMachine& m, const std::string& folder, const std::string& to) {
  // Gathered apart and merged after the loop, so that the loop never meets an entry it has just
  // renamed.
  std::map<std::string, SimFile> moved;
  for (auto it = m.disk.begin(); it != m.disk.end();) {
    if (it->first.starts_with(folder)) {
      moved[to + it->first.substr(folder.size())] = std::move(it->second);
      it = m.disk.erase(it);
    } else {
      ++it;
    }
  }
  m.disk.merge(moved);
  m.directories.erase(folder);
  m.directories.insert(to);
}

// An open uses path, access and want, a create only path and want, and a change only its function,
// which is left empty in the other two kinds and must not be called there.
struct Step {
  enum class Kind { kOpen, kCreate, kChange } kind;
  std::string path;
  AccessCode access = R;
  DosError want = kDosOk;
  std::function<void(SimMachine&)> change;
};
Step open(const std::string& path, AccessCode access, DosError want) {
  return {Step::Kind::kOpen, path, access, want, {}};
}
Step create(const std::string& path, DosError want) {
  return {Step::Kind::kCreate, path, R, want, {}};
}
Step change(std::function<void(SimMachine&)> f) {
  return {Step::Kind::kChange, {}, R, kDosOk, std::move(f)};
}

TEST(ProofBook, AfterAProofOnlyTheFileProvedIsOpenedWhateverThePath) {
  struct Row {
    const char* what;
    std::vector<Step> steps;
  };
  // A successful open for reading is what proves a file, as long as no open for writing has been
  // tried since the last proof. After such a try, even a refused one, reading is held to the file
  // proved as well.
  const auto proof = open(kImage, R, kDosOk);
  // The rows on stepping down show the order of the checks: a file that refuses writing gives
  // access denied whichever file it is, and only the open for reading that follows tells the file
  // proved (success) from another (not found). The last row shows the reverse: with no try at
  // writing in between, a second open for reading moves the proof to the other file, and the image
  // is then refused.
  const Row rows[] = {
      {"read and write of the file proved", {proof, open(kImage, RW, kDosOk)}},
      {"write only", {proof, open(kImage, W, kDosOk)}},
      {"the step down to reading, once writing has begun",
       {change([](SimMachine& m) { m.disk[kImage].read_only = true; }), proof,
        open(kImage, RW, kDosAccessDenied), open(kImage, W, kDosAccessDenied),
        open(kImage, R, kDosOk)}},
      {"the step down to reading, after another file that refuses writing came",
       {proof, change([](SimMachine& m) { replace_with(m, kImage, fresh(true)); }),
        open(kImage, RW, kDosAccessDenied), open(kImage, W, kDosAccessDenied),
        open(kImage, R, kDosFileNotFound)}},
      {"another file under the name",
       {proof, change([](SimMachine& m) { m.disk[kImage] = m.disk[kOther]; }),
        open(kImage, RW, kDosFileNotFound), open(kImage, W, kDosFileNotFound)}},
      {"nothing under the name",
       {proof, change([](SimMachine& m) { m.disk.erase(kImage); }),
        open(kImage, RW, kDosFileNotFound), create(kImage, kDosFileNotFound)}},
      {"a device proved, then a file in its place",
       {change([](SimMachine& m) { replace_with(m, kImage, device()); }), proof,
        change([](SimMachine& m) { replace_with(m, kImage, fresh()); }),
        open(kImage, RW, kDosFileNotFound)}},
      {"a device proved, then another device",
       {change([](SimMachine& m) { replace_with(m, kImage, device()); }), proof,
        change([](SimMachine& m) { replace_with(m, kImage, device()); }),
        open(kImage, RW, kDosOk)}},
      {"a file proved, then a device in its place",
       {proof, change([](SimMachine& m) { replace_with(m, kImage, device()); }),
        open(kImage, RW, kDosFileNotFound)}},
      {"two paths of one file (a link)",
       {proof, change([](SimMachine& m) { m.disk["C:\\E\\LINK.D64"] = m.disk[kImage]; }),
        open("C:\\E\\LINK.D64", RW, kDosOk)}},
      {"two paths of two files", {proof, open(kOther, RW, kDosFileNotFound)}},
      {"the folder renamed with the file in it",
       {proof, change([](SimMachine& m) { rename_folder(m, "C:\\W\\", "C:\\V\\"); }),
        open("C:\\V\\U4C-BRIT.D64", RW, kDosOk)}},
      {"the folder renamed, another file under the name in it",
       {proof, change([](SimMachine& m) {
          rename_folder(m, "C:\\W\\", "C:\\V\\");
          // The new file takes the place of the image just moved, so path and name fit and only
          // the identity differs.
          replace_with(m, "C:\\V\\U4C-BRIT.D64", fresh());
        }),
        open("C:\\V\\U4C-BRIT.D64", RW, kDosFileNotFound)}},
      {"the folder renamed, the old path asked for",
       {proof, change([](SimMachine& m) { rename_folder(m, "C:\\W\\", "C:\\V\\"); }),
        open(kImage, RW, kDosFileNotFound), create(kImage, kDosFileNotFound)}},
      {"after a proof no path is created, the proved one neither",
       {proof, create("C:\\E\\NEW.D64", kDosFileNotFound), create(kImage, kDosFileNotFound),
        open(kImage, RW, kDosOk)}},
      {"before any proof, opens and creates are free",
       {open(kImage, RW, kDosOk), open(kOther, W, kDosOk), create("C:\\E\\NEW.D64", kDosOk)}},
      {"writing counts from the proof: an open for input with none since proves anew",
       {open(kOther, RW, kDosOk), proof, open(kOther, R, kDosOk), open(kOther, RW, kDosOk),
        open(kImage, RW, kDosFileNotFound)}},
  };
  for (const Row& row : rows) {
    // A machine for each row, so that no proof or change carries over into the next.
    SimMachine m;
    set_up(m);
    // The steps of a row share one service, which has to remember the proof between calls, while
    // the changes go to m.disk directly, behind its back.
    FileService& files = m.files();
    const TypedPath typed;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      const ::testing::Message where = ::testing::Message() << row.what << ", step " << i + 1;
      if (step.kind == Step::Kind::kChange) {
        step.change(m);
        continue;
      }
      // Copied before each call, since a refusal can only be judged against the disk as it was
      // just then, with the changes of earlier steps in it.
      std::map<std::string, SimFile> before = m.disk;
      const HandleResult got = step.kind == Step::Kind::kOpen
                                   ? files.open(step.path, typed, step.access)
                                   : files.create(step.path, typed);
      EXPECT_EQ(got.error, step.want) << where;
      // Closed at once, so the proof must hold beyond the close of the handle that made it. The
      // disk is not compared here, as a create that succeeds does add a file.
      if (got.error == kDosOk) {
        files.close(got.handle);
        continue;
      }
      // A refused open or create leaves the disk as it was: nothing made,
      // nothing emptied.
      EXPECT_EQ(m.disk.size(), before.size()) << where;
      for (const auto& [path, file] : before) {
        // Must be fatal and come first: operator[] in the next line would add a missing path to
        // the disk and hide the loss. Equal size and every old path present together mean that no
        // path is new.
        ASSERT_EQ(m.disk.count(path), 1u) << where << ": " << path;
        EXPECT_EQ(m.disk[path].data, file.data) << where << ": " << path;
      }
    }
  }
}

// Through the file services: a Binary open after the proof that meets
// another file, a device or nothing ends with 53 and makes nothing.
TEST(ProofBook, TheFileServicesEndARunWhoseFileIsNoLongerThereWith53) {
  struct Row {
    const char* what;
    std::function<void(SimMachine&)> change;
    int code;
  };
  // The first row is the control: without a change the same Binary open succeeds, so the 53 of the
  // others comes from the change. It is also expected where writing is refused, since the last
  // step down to reading finds another file.
  const Row rows[] = {
      {"nothing changed", [](SimMachine&) {}, 0},
      {"another file", [](SimMachine& m) { m.disk[kImage] = m.disk[kOther]; }, 53},
      {"another file that refuses writing",
       [](SimMachine& m) { replace_with(m, kImage, fresh(true)); }, 53},
      {"a device", [](SimMachine& m) { replace_with(m, kImage, device()); }, 53},
      {"nothing", [](SimMachine& m) { m.disk.erase(kImage); }, 53},
  };
  for (const Row& row : rows) {
    SimMachine m;
    set_up(m);
    // Drive 3 is C, so the bare name U4C-BRIT.D64 used below leads to C:\W\U4C-BRIT.D64, the file
    // the changes act on.
    m.current_directories.insert_or_assign(3, "W");
    FileServices services(m);
    const FileNumber number = 1;
    ASSERT_EQ(
        testing::code_of([&] { services.open_file("U4C-BRIT.D64", number, -1, OpenMode::kInput); }),
        0)
        << row.what;
    ASSERT_EQ(testing::code_of([&] { services.close_files({&number, 1}); }), 0) << row.what;
    row.change(m);
    // Taken after the change, so that an entry the change itself removed is not held against the
    // services.
    const std::set<std::string> paths = [&] {
      std::set<std::string> out;
      for (const auto& [path, file] : m.disk) out.insert(path);
      return out;
    }();
    const int code = testing::code_of(
        [&] { services.open_file("U4C-BRIT.D64", number, -1, OpenMode::kBinary); });
    EXPECT_EQ(code, row.code) << row.what;
    // An empty list closes whatever is open. In the first row that is the Binary file, and the
    // count of open handles below shows that it was let go; in the others it shows that the failed
    // open left none behind.
    EXPECT_EQ(testing::code_of([&] { services.close_files({}); }), 0) << row.what;
    std::set<std::string> after;
    for (const auto& [path, file] : m.disk) after.insert(path);
    EXPECT_EQ(after, paths) << row.what;
    EXPECT_EQ(m.open_handles(), 0u) << row.what;
  }
}

}  // namespace
}  // namespace quorvelt
