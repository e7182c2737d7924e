#pragma once

class QFont;
class QString;

namespace quillmere {

// The narrowest width, up to `width`, that wraps `text` into as few lines as `width` does: the
// lines come out even, so none ends with one word alone. Give it to a wrapped label as its
// maximum width.
int balancedWidth(const QString& text, const QFont& font, int width);

} // namespace quillmere
