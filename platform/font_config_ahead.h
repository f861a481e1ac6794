#pragma once

#include <thread>

namespace morva {

// Reading the system's font configuration is the longest single step of a Qt program's start
// (about 9 ms on a desktop with a hundred fonts, longer than making the QApplication). Made
// first thing in main, this reads it on a thread of its own while the application starts and
// connects to its display. Call Wait() before the first widget is made: Qt then finds the
// configuration loaded instead of loading a second one beside it.
class FontConfigAhead {
public:
    FontConfigAhead();
    ~FontConfigAhead();
    FontConfigAhead(const FontConfigAhead&) = delete;
    FontConfigAhead& operator=(const FontConfigAhead&) = delete;

    void Wait();

private:
    std::thread thread_;
};

} // namespace morva
