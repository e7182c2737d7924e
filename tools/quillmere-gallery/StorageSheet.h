#pragma once

class QWidget;

namespace quillmere::gallery {

// The storage components over a real scan of $HOME (a tests/support/make-storage-home tree).
QWidget* storageSheet();

} // namespace quillmere::gallery
