// The file a run proved to exist, and the rule that holds every later open
// of the run to it, on every machine.
//
// An open for input proves that the image is there; the open that patches
// it comes later, by a path built again from names (the working folder's
// among them) that may have changed meanwhile.  So what the proof opened is
// kept by the identity its host gives a file (a device and inode, a volume
// and file index, a simulated disk's own number), and every later open that
// may write, or that steps down to reading once writing has begun, passes
// only where it got that same file, whatever path it was asked for.  A
// device has no identity: one proved stands for any device, and for no
// file.  A run proves one file and writes one: the book holds the last
// proof, keyed by nothing.
#pragma once

#include <optional>

#include "platform/dos.h"

namespace quorvelt {

template <typename Identity>
class ProofBook {
 public:
  // What an open got: a file, by its identity; none for a device.
  using Opened = std::optional<Identity>;

  // Whether an open for access proves what it gets, rather than being held
  // to the proof: an open for input, before any open that may write has
  // been tried since the proof.
  bool proves(AccessCode access) const {
    return access == AccessCode::kRead && (!proved_ || !writing_begun_);
  }

  // What an open that proves got; nothing has been written since.
  void record(const Opened& opened) {
    proved_ = true;
    proved_file_ = opened;
    writing_begun_ = false;
  }

  // An open that may write is being tried: from now on every open, a
  // step down to reading too, is held to the proof.
  void begin_writing() { writing_begun_ = true; }

  // What an open is to the proof: one that proves what it gets, or one
  // held to the proof (neither before a proof, for an open that may write).
  struct Standing {
    bool proving = false;
    bool held = false;
  };
  // An open for access begins.  From the first that may write on, even a
  // step down to reading is held to the proof instead of making a new one.
  Standing begin_open(AccessCode access) {
    if (access != AccessCode::kRead) begin_writing();
    const bool proving = proves(access);
    return {proving, !proving && proved_};
  }

  bool proved() const { return proved_; }

  // Whether an open held to the proof may go on with what it got: the file
  // proved itself, or any device where a device was proved.  Anything goes
  // before a proof.
  bool admits(const Opened& opened) const {
    if (!proved_) return true;
    if (!proved_file_) return !opened;
    return opened && *opened == *proved_file_;
  }

 private:
  bool proved_ = false;
  Opened proved_file_;  // none: a device was proved
  bool writing_begun_ = false;
};

}  // namespace quorvelt
