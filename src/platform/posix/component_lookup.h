// Which entry of a host directory one typed path component means.
//
// The path rules raise a to z and cut every component to 8.3, so on a host
// with long, case-sensitive names several entries can share one canonical
// component.  The component is therefore looked for as it was typed, in
// three steps, and the first step that finds anything decides:
//
//   1. an entry whose name is the typed component byte for byte, taken as
//      its own bytes (what a script pipes in) or as its code page 437 bytes
//      in UTF-8 (what the line editor keeps of a key typed on a terminal);
//      "img." also names "img";
//   2. an entry equal to one of those when the case of a to z is ignored;
//   3. only where the 8.3 cut left the component as it was typed: an entry
//      whose own name already is that DOS name, whole ("IMG." for "img",
//      which DOS takes for one name).
//
// A step that finds two or more entries decides nothing: the component is
// ambiguous, and no order among the entries breaks the tie.  A host name
// that the 8.3 cut would shorten ("u4c-brit.d64~", "Emulation") is never
// reached by a shorter DOS form of it: only by typing the name itself, or
// through a link of a short name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvelt {

// What the lookup may ask of one host directory.
class DirectoryView {
 public:
  virtual ~DirectoryView() = default;
  // Whether the directory holds an entry of exactly this name (where a
  // directory is wanted, one that is a directory).  Step 1 asks this before
  // anything is listed, so that a directory that may be entered but not read
  // still gives its entries by their exact names.
  virtual bool has(const std::string& name) = 0;
  // The names of its entries (where a directory is wanted, of those that
  // are directories), without "." and ".."; none when it cannot be read.
  virtual std::optional<std::vector<std::string>> names() = 0;
};

// A directory that is nothing but its listing: what a lookup is tried on
// without a file system.  Unreadable, it still answers has().
class ListedDirectory : public DirectoryView {
 public:
  ListedDirectory(std::vector<std::string> names, bool readable)
      : names_(std::move(names)), readable_(readable) {}
  bool has(const std::string& name) override;
  std::optional<std::vector<std::string>> names() override;
  int listings() const { return listings_; }  // how often names() was asked

 private:
  std::vector<std::string> names_;
  bool readable_;
  int listings_ = 0;
};

enum class MatchStep : std::uint8_t { kNone, kExact, kCase, kDosForm };

struct ComponentMatch {
  MatchStep step = MatchStep::kNone;  // the step that found something
  // What that step found, in byte order: one name decides, several are
  // ambiguous; empty when no step found anything.
  std::vector<std::string> names;
};

// The names that step 1 asks for, in this order: the typed bytes, their
// code page 437 glyphs in UTF-8 where that differs, and for a component
// with an empty extension the same without the dot.
std::vector<std::string> exact_spellings(std::string_view typed);

// The one spelling of typed for a host name that nothing has matched (a
// new file, a message): its own bytes when they are well-formed UTF-8, else
// the code page 437 glyphs in UTF-8.
std::string host_spelling(std::string_view typed);

// canonical: the component as the path rules made it from typed.
ComponentMatch match_component(std::string_view typed, std::string_view canonical,
                               DirectoryView& directory);

}  // namespace quorvelt
