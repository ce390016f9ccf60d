// What a note says of a file that is not, or no longer, the one whose
// existence was proved, on every host: the file services see a missing
// file then, and the note tells the user why.
#pragma once

namespace quorvelt {

inline constexpr const char* kChangedMeanwhile =
    "Another file stands under this name since quorvelt checked it (replaced or "
    "linked meanwhile); nothing was written";
inline constexpr const char* kGoneMeanwhile =
    "Gone since quorvelt checked it (moved, renamed or removed meanwhile); nothing "
    "was written or created";
// ... and of a file that another program holds a lock on.
inline constexpr const char* kLockedByOther =
    "Another program holds a lock on it (it may be writing the image now); nothing "
    "was written";

}  // namespace quorvelt
