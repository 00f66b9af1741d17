// The extended attributes of a file that -o replaces, given to the file that
// replaces it: the POSIX ACL (system.posix_acl_access), the user's own
// attributes (user.*), and those of the trusted and security namespaces
// where the user may set them. A file's capabilities (security.capability)
// are not carried over, as a shell's ">" does not keep them either: the
// kernel drops them from a file that is written.
#pragma once

namespace lqr::app {

// Gives the file open at to exactly the extended attributes of the file open
// at from (capabilities aside): each of from's is set on to, and each that
// to has beyond them (a default ACL of the folder, say) is removed. False
// when one of them cannot be set or removed; to may then hold part of them.
// A file system without extended attributes has none to copy.
bool copyExtendedAttributes(int from, int to);

}  // namespace lqr::app
