#pragma once

#include <QString>

namespace vexor {

// Passwords are kept as salted slow hashes (yescrypt through crypt(3)); the server only
// verifies what a user sends and never hands a password out.
QString hashPassword(const QString &password);
// True when `password` is the one `stored` was made from. A stored value that is no hash of
// ours (a password from before hashing) never matches: the upgrade hashes those first.
bool verifyPassword(const QString &password, const QString &stored);
bool isPasswordHash(const QString &stored);

} // namespace vexor
