#pragma once

#include <QString>

namespace morva {

// The system clipboard, plain text only.
// Empties the clipboard, then puts text on it.
void PutClipboardText(const QString& text);
// The clipboard's plain text; empty when it holds none (a picture, nothing at all).
QString ClipboardText();

} // namespace morva
