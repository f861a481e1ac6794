#pragma once

#include <QString>

namespace morva {

// The family fontconfig gives "sans-serif" text in Japanese; empty where no installed font
// covers Japanese.
QString FindJapaneseSansFamily();

// A Japanese interface is drawn with one Japanese font: where the desktop's font has no
// Japanese glyphs, the application's font takes family (same size and style), so that its
// texts need no fallback font, which costs a font search per script and a second font for
// every text. A desktop font that covers Japanese stays. Call before the windows are made.
void PreferJapaneseInterfaceFont(const QString& family = FindJapaneseSansFamily());

// As a program starts, before its windows: the Japanese interface font, and the layout at
// the size of the desktop's font (FollowDesktopFontSize).
void SetUpInterfaceFont();

} // namespace morva
