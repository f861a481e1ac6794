#pragma once

#include <string>
#include <thread>

namespace morva {

// Reading the system's font configuration is the longest single step of a Qt program's start
// (about 9 ms here, for a hundred fonts). FontStart reads it on a thread of its own and asks
// it which family it gives Japanese sans-serif text. It needs nothing of Qt, so a program can
// start it before its Qt libraries are even loaded. Call Wait() before the first widget is
// made: Qt then finds the configuration loaded instead of loading a second one beside it.
class FontStart {
public:
    FontStart();
    ~FontStart();
    FontStart(const FontStart&) = delete;
    FontStart& operator=(const FontStart&) = delete;

    void Wait();
    // After Wait(): the family the configuration chooses for "sans-serif" in Japanese (UTF-8),
    // as it would under a Japanese locale; empty where it has no font that covers Japanese.
    const std::string& JapaneseSansFamily() const { return japaneseSans_; }

private:
    std::thread thread_;
    std::string japaneseSans_;
};

// The family fontconfig gives "sans-serif" text in Japanese (UTF-8); empty where no installed
// font covers Japanese.
std::string FindJapaneseSansFamily();

} // namespace morva
