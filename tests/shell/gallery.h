#pragma once

class QWidget;

namespace orv::test {

// A page that shows every shared element in each of its variants and tones, for a person to
// look at. `narrow` lays it out in one column, as on a narrow window.
[[nodiscard]] QWidget *buildGallery(bool narrow);

// A page with an open dialog over it; the dialog is opened when the page is shown.
[[nodiscard]] QWidget *buildDialogScene();

} // namespace orv::test
