#pragma once

#include <QString>
#include <thread>

namespace morva {

// Reading the system's font configuration is the longest single step of a Qt program's start
// (about 9 ms on a desktop with a hundred fonts, longer than making the QApplication). Made
// first thing in main, this reads it on a thread of its own while the application starts and
// connects to its display, and asks it which family it gives Japanese sans-serif text. Call
// Wait() before the first widget is made: Qt then finds the configuration loaded instead of
// loading a second one beside it.
class FontConfigAhead {
public:
    FontConfigAhead();
    ~FontConfigAhead();
    FontConfigAhead(const FontConfigAhead&) = delete;
    FontConfigAhead& operator=(const FontConfigAhead&) = delete;

    void Wait();
    // After Wait(): the family the configuration chooses for "sans-serif" in Japanese, as it
    // would under a Japanese locale; empty where it has no font that covers Japanese.
    QString JapaneseSansFamily() const { return japaneseSans_; }

private:
    std::thread thread_;
    QString japaneseSans_;
};

// The family fontconfig gives "sans-serif" text in Japanese; empty where no installed font
// covers Japanese.
QString FindJapaneseSansFamily();

// A Japanese interface is drawn with one Japanese font: where the desktop's font has no
// Japanese glyphs, the application's font takes family (same size and style), so that its
// texts need no fallback font, which costs a font search per script and a second font for
// every text. A desktop font that covers Japanese stays. Call before the windows are made.
void PreferJapaneseInterfaceFont(const QString& family);

} // namespace morva
