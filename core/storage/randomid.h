#pragma once

#include <QtCore/QString>

namespace orv {

// A fresh random (version 4) UUID in its 36-character lower-case form. Names drafts and files
// waiting for upload, and serves as the idempotency key of writes that must not be doubled.
[[nodiscard]] QString randomId();

} // namespace orv
